#pragma once
// Entry functions of the fuzz targets: each feeds arbitrary bytes to one
// reader or loader and checks what must hold whatever the input. The fuzzers
// (libFuzzer) and the corpus replay of the tests call the same functions.
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zema::fuzz {

// A property that must hold for every input was broken.
class FalloPropiedad : public std::logic_error {
public:
  explicit FalloPropiedad(const std::string& mensaje) : std::logic_error(mensaje) {}
};

// One fuzz target: its name (the folder of its corpus) and its entry. An entry
// returns normally for any input, ErrorZema included; anything else it lets
// through (FalloPropiedad, another exception, a sanitizer report) is a fault.
struct ObjetivoFuzz {
  std::string_view nombre;
  void (*entrada)(std::string_view datos);
};

void entrada_lector_texto(std::string_view datos);
// The text reader with its fast path and with its reference split alone give
// the same records, table and findings.
void entrada_lector_texto_vias(std::string_view datos);
void entrada_lector_xlsx(std::string_view datos);
void entrada_lector_xlsx_partes(std::string_view datos);
// A workbook whose shared strings or sheet grow from a few bytes to megabytes
// (a unit repeated), read under a small memory budget: the reading ends with
// its table or a message, never beyond the budget (run with -rss_limit_mb).
void entrada_lector_xlsx_crecimiento(std::string_view datos);
void entrada_configuracion(std::string_view datos);
void entrada_estructura(std::string_view datos);
void entrada_catalogos(std::string_view datos);
void entrada_reglas_icc(std::string_view datos);
void entrada_reglas_isc(std::string_view datos);
void entrada_cuentas_muc(std::string_view datos);
void entrada_conversiones(std::string_view datos);

inline constexpr std::array<ObjetivoFuzz, 12> OBJETIVOS_FUZZ = {{
    {"lector_texto", entrada_lector_texto},
    {"lector_texto_vias", entrada_lector_texto_vias},
    {"lector_xlsx", entrada_lector_xlsx},
    {"lector_xlsx_partes", entrada_lector_xlsx_partes},
    {"lector_xlsx_crecimiento", entrada_lector_xlsx_crecimiento},
    {"configuracion", entrada_configuracion},
    {"estructura", entrada_estructura},
    {"catalogos", entrada_catalogos},
    {"reglas_icc", entrada_reglas_icc},
    {"reglas_isc", entrada_reglas_isc},
    {"cuentas_muc", entrada_cuentas_muc},
    {"conversiones", entrada_conversiones},
}};

// Separator of the parts in an input of lector_xlsx_partes, in this order:
// package relationships, workbook, workbook relationships, shared strings,
// styles, first sheet. A missing part is left out of the package.
inline constexpr std::string_view SEPARADOR_PARTES = "\n--parte--\n";

// An input of lector_xlsx_crecimiento: one byte (even: the shared strings grow,
// odd: the sheet grows), four bytes of a repetition count (little-endian), then
// the grown part's beginning, the unit repeated and its end, separated by
// SEPARADOR_PARTES. The part grows to at most BYTES_MAXIMOS_CRECIMIENTO.
inline constexpr size_t BYTES_MAXIMOS_CRECIMIENTO = size_t{24} << 20;
// The memory budget of the reading in that target, in MB.
inline constexpr const char* PRESUPUESTO_CRECIMIENTO_MB = "48";

}  // namespace zema::fuzz
