#pragma once
// What the validators of the additional files share: reading a cell (text,
// decimal, whole number, date), identity and name tests, catalogue membership
// with the catalogue aliases, the record identifier of a finding, the sink that
// builds findings with the rule's wording, and the catalogue rule family.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "coverage/hallazgos.h"
#include "nucleo/fechas.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/regla.h"
#include "nucleo/tabla.h"
#include "reference/catalogos.h"

namespace zema {

// Hash of texts that also finds a std::string by a string_view.
struct HashTexto {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// A set of identifiers handed to a validator (persons, credits, analysts, obligations).
using ConjuntoTextos = std::unordered_set<std::string, HashTexto, std::equal_to<>>;

// What a validator asks of a set of identifiers: whether it holds a text. Empty
// (false) when the set is not known because its file was not loaded. It refers
// to a set kept elsewhere, so an index the run already holds serves without a copy.
class ConsultaTextos {
public:
  ConsultaTextos() = default;
  ConsultaTextos(std::nullptr_t) {}
  ConsultaTextos(const ConjuntoTextos* conjunto) {
    if (conjunto) *this = de(*conjunto);
  }
  // Any set with contains(std::string_view); `sin_vacio` leaves the empty text out of it.
  template <typename Conjunto>
  static ConsultaTextos de(const Conjunto& conjunto, bool sin_vacio = false) {
    ConsultaTextos c;
    c.conjunto_ = &conjunto;
    c.contiene_ = sin_vacio ? &_contiene<Conjunto, true> : &_contiene<Conjunto, false>;
    return c;
  }
  explicit operator bool() const { return contiene_ != nullptr; }
  bool contains(std::string_view texto) const { return contiene_(conjunto_, texto); }
  const ConsultaTextos* operator->() const { return this; }

private:
  template <typename Conjunto, bool SinVacio>
  static bool _contiene(const void* conjunto, std::string_view texto) {
    if (SinVacio && texto.empty()) return false;
    return static_cast<const Conjunto*>(conjunto)->contains(texto);
  }
  const void* conjunto_ = nullptr;
  bool (*contiene_)(const void*, std::string_view) = nullptr;
};

// Obligation identifier -> its currency code as a whole number, or nothing when unreadable.
using MonedasObligacion = std::unordered_map<std::string, std::optional<int64_t>, HashTexto, std::equal_to<>>;

namespace adicionales {

// Name a rule gives a catalogue -> catalogue looked up.
struct AliasCatalogo {
  std::string_view nombre;
  std::string_view catalogo;
};

inline constexpr std::array<AliasCatalogo, 5> ALIAS_CATALOGO = {{
    {"id_forma_entrega", "id_forma_pago"},
    {"id_lugar_pago", "id_tipo_lugar"},
    {"id_tipo_movimiento", "id_tipo_trx_obligacion"},
    {"id_origen_fondo", "id_origen_fondo"},
    {"id_tipo_fondo_colocacion", "id_tipo_fondo_colocacion"},
}};

// The cell without surrounding blanks and, when it is at least two characters
// long and enclosed in double quotes, without them and trimmed again. A view of the same bytes.
std::string_view texto_celda(std::string_view valor);

// Decimal number of the cell with every comma removed; nan, inf and infinity
// (any case, optional sign) read as such; empty or unreadable gives `predeterminado`.
double decimal_celda(std::string_view valor, double predeterminado = 0.0);

// Whole number of the cell read as a decimal number and cut toward zero (commas
// not removed); nothing when empty, unreadable, not finite or beyond 64 bits.
std::optional<int64_t> entero_celda(std::string_view valor);

// Date of a cell of exactly eight digits yyyymmdd forming a real date; otherwise nothing.
std::optional<Fecha> fecha_celda(std::string_view valor);

// Shortest text that reads back as the number (-5.0, 12.5, 1e+16); empty for not-a-number.
std::string texto_numero(double valor);

// Not empty, and every character a letter of any alphabet or one of blank, period, hyphen, apostrophe.
bool nombre_valido(std::string_view valor);
// The identification test of the document type: 1 Nicaraguan identity card, 2 RUC
// (14 letters A-Z or digits once hyphens are removed), 3 residence card (9 to 12
// characters), 4 and 5 passport (6 to 20 letters A-Z or digits), 6, 7 and 9 other
// identification (3 to 20 letters A-Z, digits, slashes or hyphens); case ignored;
// any other type, or none, fails.
bool identificacion_valida(std::string_view valor, std::optional<int64_t> tipo_documento);

// The catalogue a rule's catalogue name looks up, through ALIAS_CATALOGO.
std::string_view catalogo_con_alias(std::string_view nombre);
// The code set of the catalogue (after the alias), or null when it is missing.
const std::set<std::string>* codigos_catalogo(const CatalogosLocales& catalogos, std::string_view nombre);
// True when the cell's text is a code of the catalogue (after the alias); a missing catalogue is empty.
bool en_catalogo(std::string_view valor, std::string_view nombre, const CatalogosLocales& catalogos);

// One column of an additional table, resolved once; a column the table lacks reads as empty.
class Columna {
public:
  Columna(const Tabla& tabla, std::string_view nombre) : tabla_(&tabla), indice_(tabla.indice_columna(nombre)) {}
  bool existe() const { return indice_ >= 0; }
  std::string_view operator()(size_t fila) const {
    return indice_ < 0 ? std::string_view() : tabla_->celda(fila, static_cast<size_t>(indice_));
  }

private:
  const Tabla* tabla_;
  int indice_;
};

// Record identifier of a finding: the cell's text, or the row number (fila + 1) when it is empty.
std::string registro_fila(const Columna& identificador, size_t fila);

// The findings of one validator, all under the file label `archivo`. A finding of
// an official rule takes the rule's wording from its catalogue; one of the
// system's own codes takes the rule's fixed `detalle`.
class SalidaAdicional {
public:
  SalidaAdicional(Hallazgos& hallazgos, std::string_view archivo, Lista lista = Lista::otras)
      : salida_(hallazgos, lista, archivo) {}

  // Official rule: `Valor` is the text of `valor` (texto_celda); an empty `esperado` takes the rule's.
  void error(std::string_view registro, const Regla& regla, std::string_view valor, std::string esperado = {});
  // Own code: `Valor` as given; an empty `esperado` takes the rule's.
  void error_personalizado(std::string_view registro, const Regla& regla, std::string valor,
                           std::string esperado = {});
  // The rule was evaluated over `registros` records rather than the whole file.
  void evaluada_sobre(const Regla& regla, int64_t registros) { salida_.evaluada_sobre(regla, registros); }

private:
  SalidaArchivo salida_;
};

// A catalogue rule: its code, the field it checks and the catalogue it looks up;
// without codes in that catalogue the rule is not evaluable.
constexpr Regla regla_catalogo(std::string_view codigo, std::string_view campo, std::string_view catalogo) {
  Regla r{codigo, campo};
  r.necesita = {Requisito::catalogo};
  r.catalogo = catalogo;
  return r;
}

// The catalogue rule family: each cell outside the rule's catalogue is reported,
// its Registro taken from the `identificador` column; nothing when the catalogue
// has no codes.
void marcar_catalogo(const Tabla& tabla, const Regla& regla, const Columna& identificador,
                     const CatalogosLocales& catalogos, SalidaAdicional& salida);

// Rows whose texts in `columnas` (all of them together) occur in more than one row, in table order.
std::vector<size_t> filas_duplicadas(const Tabla& tabla, const std::vector<Columna>& columnas);

// The columns named in `nombres`, in order.
std::vector<Columna> columnas_de(const Tabla& tabla, std::span<const std::string_view> nombres);
// The columns the rules check (each rule's `campo`), in order.
std::vector<Columna> columnas_de(const Tabla& tabla, std::span<const Regla> reglas);

// True when some of the row's cells in `montos` reads as an amount above zero.
bool hay_monto_positivo(const std::vector<Columna>& montos, size_t fila);

// The texts (texto_celda) of the row's cells in `columnas`, joined with "/".
std::string textos_unidos(const std::vector<Columna>& columnas, size_t fila);

}  // namespace adicionales
}  // namespace zema
