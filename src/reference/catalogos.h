#pragma once
// Code catalogues of the report fields (currencies, municipalities, activities ...)
// read from catalogos.json, and the municipality and activity codes taken from
// the supervisor's manual in PDF.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zema {

// Catalogue name -> set of its normalised codes.
using CatalogosLocales = std::map<std::string, std::set<std::string>>;
// Catalogue name -> normalised code -> normalised description.
using EtiquetasCatalogos = std::map<std::string, std::map<std::string, std::string>>;

// Codes found in the manual, each eight digits; either set may be empty.
struct CatalogosManual {
  std::set<std::string> municipios;
  std::set<std::string> actividades;
};

// Path of catalogos.json: directly in the resource directory, else in its
// ValidadorZEMA folder; empty when neither exists.
std::filesystem::path ruta_catalogos();

// Code sets of the portfolio submission; municipality and activity codes padded
// with zeros to 8 characters. A later catalogue of the same name replaces an earlier one.
// Empty when the file is missing; throws ErrorZema when it is unreadable or malformed.
CatalogosLocales cargar_catalogos_locales();

// Code labels of the portfolio submission (codes never padded); catalogues of the
// same name are merged. Empty when the file is missing; throws ErrorZema when malformed.
EtiquetasCatalogos cargar_etiquetas_catalogos_locales();

// Codes of the id_municipio items of level "municipio", padded to 8; empty on any failure.
std::set<std::string> cargar_municipios_validos();

// Codes of the id_municipio items of level "departamento", padded to 8.
// Empty when the file is missing; throws ErrorZema when it is unreadable or malformed.
std::set<std::string> cargar_departamentos_validos();

// Municipality and activity codes listed in the manual's annex of catalogues, read
// with pdftotext or, failing that, the PDF library. Never fails: problems give empty sets.
CatalogosManual extraer_catalogos_desde_pdf(const std::filesystem::path& ruta_manual);

// The codes of the manual's text lines: the municipality block runs from the
// "MUNICIPIOS" heading to the "ACTIVIDADES ECON" heading, the activity block from
// there to "CONTROL DE CAMBIOS" or the end, both after the last annex heading.
CatalogosManual extraer_codigos_manual(const std::vector<std::string>& lineas);

}  // namespace zema
