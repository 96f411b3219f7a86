#pragma once
// The checks of a file's structure and values that every loaded file gets,
// declared with the documentation of their codes: the loader's and the field
// checks' findings carry these codes.
#include "nucleo/regla.h"

namespace zema {

// A file without records.
inline constexpr Regla ESTRUCTURA_ARCHIVO = propia(
    {"ESTRUCTURA_ARCHIVO", "archivo", "Archivo con registros", "El archivo no contiene registros."}, "Estructura",
    "El archivo debe contener registros.");
// Header columns out of the declared order.
inline constexpr Regla ESTRUCTURA_COLUMNAS = propia(
    {"ESTRUCTURA_COLUMNAS", "columnas"}, "Estructura",
    "Las columnas deben respetar el orden definido en estructura.json.");
// Declared columns the file lacks.
inline constexpr Regla ESTRUCTURA_FALTANTES = propia(
    {"ESTRUCTURA_FALTANTES", "columnas", "Sin columnas faltantes", "Faltan columnas requeridas por el manual."}, "Estructura",
    "El archivo debe contener todas las columnas requeridas.");
// Columns the layout does not declare.
inline constexpr Regla ESTRUCTURA_EXTRAS = propia(
    {"ESTRUCTURA_EXTRAS", "columnas", "Sin columnas extra",
     "El archivo contiene columnas no definidas en el manual."}, "Estructura",
    "El archivo no debe incluir columnas adicionales.");
// A record with more or fewer fields than the header.
inline constexpr Regla ESTRUCTURA_CANTIDAD_CAMPOS = propia(
    {"ESTRUCTURA_CANTIDAD_CAMPOS", "registro", {},
     "La cantidad de campos del registro TXT/CSV no coincide con la estructura esperada."}, "Estructura",
    "Cada registro debe contener la cantidad esperada de campos.");
// An empty value of a field that may not be empty.
inline constexpr Regla ESTRUCTURA_CAMPO_REQUERIDO = propia(
    {"ESTRUCTURA_CAMPO_REQUERIDO", {}, "No vacío", "Campo obligatorio vacío."}, "Estructura",
    "Los campos obligatorios no pueden estar vacíos.");
// A value outside its declared type, length or precision.
inline constexpr Regla ESTRUCTURA_TIPO_DATO = propia(
    {"ESTRUCTURA_TIPO_DATO"}, "Estructura",
    "Los valores deben cumplir el tipo, longitud y precisión definidos.");
// A text field of a delimited file outside double quotes.
inline constexpr Regla ESTRUCTURA_VARCHAR_COMILLAS = propia(
    {"ESTRUCTURA_VARCHAR_COMILLAS", {}, "Valor varchar entre comillas dobles",
     "Campo varchar en TXT/CSV debe venir entre comillas dobles."}, "Estructura",
    "Los campos varchar de TXT y CSV deben estar entre comillas dobles.",
    "Campos varchar en TXT/CSV deben venir entre comillas dobles");
// A text file not read as plain UTF-8: how it was read.
inline constexpr Regla CODIFICACION_ARCHIVO = propia(
    {"CODIFICACION_ARCHIVO", "archivo", "UTF-8"}, "Estructura",
    "Los archivos TXT y CSV deben estar en UTF-8; otra codificación se convierte y se informa.",
    "TXT/CSV se leen en UTF-8 (con o sin BOM); UTF-16 y UTF-32 con BOM y Windows-1252 (con o sin BOM, "
    "decidido sobre todo el archivo) se convierten sin perder letras y se informan; en UTF-8 con bytes "
    "rotos se descartan esos bytes y se informa cuántos");
// An ICC file without a layout in estructura.json.
inline constexpr Regla ESTRUCTURA_CONFIG = propia(
    {"ESTRUCTURA_CONFIG"}, "Estructura",
    "Cada archivo ICC debe tener una definición en estructura.json.");

// Every structure rule, in the order above.
void declarar_reglas_estructura(ReglasDeclaradas& reglas);

// Longest value a finding keeps: what one workbook cell shows.
inline constexpr size_t CARACTERES_MAXIMOS_VALOR_HALLAZGO = 32767;

// Puts a cell's `valor` in the finding's texts. A value longer than
// CARACTERES_MAXIMOS_VALOR_HALLAZGO characters is cut, and the finding's text
// (`textos.detalle`, else the rule's `detalle_regla`) says its full length: a
// megabyte cell flagged on many records is never copied whole into each finding.
void poner_valor_hallazgo(Textos& textos, std::string_view valor, std::string_view detalle_regla);

// The Detalle of a finding whose `valor` was cut: `detalle` and how long the value is.
std::string detalle_valor_cortado(std::string_view detalle, std::string_view valor);

// The first CARACTERES_MAXIMOS_VALOR_HALLAZGO characters of `valor` (all of it when shorter).
std::string_view inicio_para_hallazgo(std::string_view valor);

}  // namespace zema
