#pragma once
// Tests of identity documents and person names as they appear in report cells.
// Each cleans the cell first (limpiar_texto); "A to Z" means the 26 unaccented
// capitals, so an Ñ fails the document tests.
#include <string_view>

namespace zema {

// Nicaraguan identity card: thirteen digits (hyphens ignored) whose positions
// 4-9 are a real birth date ddmmyy in 1900+yy or 2000+yy, then the check letter
// that the digits modulo 23 give in ABCDEFGHJKLMNPQRSTUVWXY; case ignored.
bool cedula_nicaraguense_valida(std::string_view valor);

// Non-empty, and every character a letter of any alphabet or one of blank, period, comma, hyphen, apostrophe.
bool texto_nombre_valido(std::string_view valor);

// Residence card: 9 to 12 characters.
bool longitud_cedula_residencia_valida(std::string_view valor);

// Taxpayer number (RUC): fourteen letters A to Z or digits once hyphens are removed; case ignored.
bool ruc_valido(std::string_view valor);

// Passport: 6 to 20 letters A to Z or digits; case ignored.
bool pasaporte_valido(std::string_view valor);

// Other identification: 3 to 20 letters A to Z, digits, slashes or hyphens; case ignored.
bool identificacion_generica_valida(std::string_view valor);

// The four document tests above on a text the caller has already cleaned its own
// way (they apply no limpiar_texto): the validators of the additional files read
// cells with their own trimming rule.
bool cedula_nicaraguense_valida_sin_limpiar(std::string_view texto);
bool ruc_valido_sin_limpiar(std::string_view texto);
bool pasaporte_valido_sin_limpiar(std::string_view texto);
bool identificacion_generica_valida_sin_limpiar(std::string_view texto);

}  // namespace zema
