#pragma once
// The writers of the files of a period, one source each: each writes its file into
// `carpeta` as it is reported in `periodo` (0 the current month, 1 the previous one)
// and returns its path. The credit and obligation writers also add what the ledger
// books to `totales`, in file order.
#include <filesystem>
#include <vector>

#include "generador/isc_saldos.h"
#include "generador/modelo.h"

namespace zema::generador {

struct Totales;

// ICC_Credito (credito.cpp); `totales` may be null.
std::filesystem::path escribir_creditos(const Modelo& m, const std::filesystem::path& carpeta, int periodo,
                                        Totales* totales);
// ICC_Persona (persona.cpp): each debtor once and each co-debtor.
std::filesystem::path escribir_personas(const Modelo& m, const std::filesystem::path& carpeta, int periodo);
// ICC_Credito_Persona (credito_persona.cpp): the debtor of every credit and its co-debtor.
std::filesystem::path escribir_relaciones(const Modelo& m, const std::filesystem::path& carpeta, int periodo);
// ICC_Analista (analista.cpp).
std::filesystem::path escribir_analistas(const Modelo& m, const std::filesystem::path& carpeta, int periodo);
// ICC_Linea_Credito (linea_credito.cpp).
std::filesystem::path escribir_lineas(const Modelo& m, const std::filesystem::path& carpeta, int periodo);
// ICC_Obligacion and ICC_Trx_Obligaciones, in that order (obligacion.cpp).
std::vector<std::filesystem::path> escribir_obligaciones(const Modelo& m, const std::filesystem::path& carpeta,
                                                         int periodo, Totales& totales);
// ICC_Recuperaciones (recuperaciones.cpp).
std::filesystem::path escribir_recuperaciones(const Modelo& m, const std::filesystem::path& carpeta, int periodo);
// ICC_Colocaciones (colocaciones.cpp).
std::filesystem::path escribir_colocaciones(const Modelo& m, const std::filesystem::path& carpeta, int periodo);
// ICC_Adjudicaciones (adjudicaciones.cpp).
std::filesystem::path escribir_adjudicaciones(const Modelo& m, const std::filesystem::path& carpeta, int periodo);
// ISC_Saldos of one month of the ledger (isc_saldos.cpp).
std::filesystem::path escribir_saldos(const Modelo& m, const std::filesystem::path& carpeta,
                                      const HojasMayor& hojas);

}  // namespace zema::generador
