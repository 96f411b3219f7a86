#pragma once
// Rules of each ICC_Persona record: identifier against document type, dates,
// activity, municipality, name, coded fields, natural against legal persons.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "nucleo/fechas.h"
#include "nucleo/tabla.h"
#include "rules/paso.h"

namespace zema {

struct EntradasReglas;

// The 14 built-in person columns, in the order of the built-in layout.
enum class ColPersona : uint8_t {
  fecha_nacimiento,
  id_actividad_economica,
  id_cedula_residencia,
  id_estado_civil,
  id_genero,
  id_municipio,
  id_persona,
  id_tipo_persona,
  id_tipo_documento,
  id_tipo_grupo,
  nombre,
  id_pais,
  pep,
  id_tipo_persona_juridica,
};

inline constexpr size_t NUM_COLUMNAS_PERSONA = 14;

inline constexpr std::array<std::string_view, NUM_COLUMNAS_PERSONA> NOMBRES_COLUMNAS_PERSONA = {
    "fecha_nacimiento", "id_actividad_economica", "id_cedula_residencia", "id_estado_civil", "id_genero",
    "id_municipio",     "id_persona",             "id_tipo_persona",      "id_tipo_documento", "id_tipo_grupo",
    "nombre",           "id_pais",                "pep",                  "id_tipo_persona_juridica",
};

static_assert(static_cast<size_t>(ColPersona::id_tipo_persona_juridica) + 1 == NUM_COLUMNAS_PERSONA);

constexpr std::string_view nombre_columna(ColPersona c) { return NOMBRES_COLUMNAS_PERSONA[static_cast<size_t>(c)]; }

// Positions of the person columns in one loaded table, resolved once. A column
// the table lacks reads as empty text in every record.
class VistaPersona {
public:
  explicit VistaPersona(const Tabla& tabla);

  size_t num_filas() const { return tabla_->num_filas(); }
  bool tiene(ColPersona c) const { return posicion_[static_cast<size_t>(c)] >= 0; }
  std::string_view texto(size_t fila, ColPersona c) const {
    const int p = posicion_[static_cast<size_t>(c)];
    return p < 0 ? std::string_view() : tabla_->celda(fila, static_cast<size_t>(p));
  }
  // The cell as a code (a_entero): absent when empty, a null marker or not a number.
  Codigo entero(size_t fila, ColPersona c) const;

private:
  const Tabla* tabla_;
  std::array<int, NUM_COLUMNAS_PERSONA> posicion_{};
};

// Birth-date bounds of natural persons, computed once per run.
struct LimitesNacimiento {
  int64_t edad = 0;  // the minimum age, never negative
  // Latest birth date for the minimum age, counted back from the day of the run;
  // absent only for an age the calendar cannot count back (the entries allow 0 to 120).
  std::optional<Fecha> ultima;
  // Earliest birth date, 100 years before the cut-off date; absent when that
  // falls before year 1 (then nobody is too old).
  std::optional<Fecha> primera;
};

LimitesNacimiento calcular_limites_nacimiento(const EntradasReglas& entradas);

void declarar_reglas_personas(ReglasDeclaradas& reglas);

// 01.003.011: one finding per identifier that repeats, in order of first occurrence.
void duplicados_persona(const EntornoReglas& e, Hallazgos& h);

// The per-person pass, after the previous-period pass: every rule of each
// record in order, CREDITO_PERSONA last; for the person rows in [desde, hasta).
void pasada_persona(const EntornoReglas& e, Hallazgos& h, size_t desde = 0, size_t hasta = SIZE_MAX);

}  // namespace zema
