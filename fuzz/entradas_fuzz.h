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
void entrada_configuracion(std::string_view datos);
void entrada_estructura(std::string_view datos);
void entrada_catalogos(std::string_view datos);
void entrada_reglas_icc(std::string_view datos);
void entrada_reglas_isc(std::string_view datos);
void entrada_cuentas_muc(std::string_view datos);
void entrada_conversiones(std::string_view datos);

inline constexpr std::array<ObjetivoFuzz, 11> OBJETIVOS_FUZZ = {{
    {"lector_texto", entrada_lector_texto},
    {"lector_texto_vias", entrada_lector_texto_vias},
    {"lector_xlsx", entrada_lector_xlsx},
    {"lector_xlsx_partes", entrada_lector_xlsx_partes},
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

}  // namespace zema::fuzz
