#pragma once
// What the portfolio and the obligations of one period put in the ledger, and the
// portfolio side of the portfolio-versus-ledger comparison added up the way the
// comparison adds it (each amount read from its two-decimal text, converted at the
// rate it carries, in file order), so the generated ledger agrees to the cent.
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "generador/modelo.h"

namespace zema::generador {

struct FilaCredito;
struct FilaObligacion;

// Concepts of the portfolio-versus-ledger comparison, by the ledger prefixes they add up.
extern const std::array<std::vector<std::string_view>, 14> PREFIJOS_CUADRE;
enum ConceptoCuadre { INTERESES = 5, PROVISIONES = 6, OBLIGACIONES = 7, LOCAL_HASTA_ANIO = 8, LOCAL_MAYOR_ANIO = 9,
                      SUBORDINADAS = 10, CARGOS = 11, EXTERIOR_HASTA_ANIO = 12, EXTERIOR_MAYOR_ANIO = 13 };

bool empieza_con(std::string_view cuenta, const std::vector<std::string_view>& prefijos);

struct Totales {
  std::unordered_map<std::string_view, std::array<double, 3>> hojas;  // account -> córdoba cents by currency 1-3
  std::array<double, 14> cuadre{};
  void sumar(std::string_view cuenta, int moneda, double centavos) {
    hojas[cuenta][static_cast<size_t>(moneda - 1)] += centavos;
  }
};

void sumar_credito(const Modelo& m, const FilaCredito& f, Totales& t);
// Obligations are converted at the run's rate of the period.
void sumar_obligacion(const FilaObligacion& f, Totales& t);
// What the ledger books from one period when its files are not written.
void sumar_periodo(const Modelo& m, int periodo, Totales& totales);

}  // namespace zema::generador
