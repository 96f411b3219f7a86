#pragma once
// File keys and labels of the ICC submission, the accepted file extensions,
// and the discovery of a subject's file inside a period folder.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zema {

// Ordered list of (file key, label) pairs.
using ListaArchivos = std::vector<std::pair<std::string, std::string>>;

// Every ICC file, in the order of the window's file matrix.
inline const ListaArchivos ARCHIVOS_ICC = {
    {"icc_credito", "ICC_Credito"},
    {"icc_linea_credito", "ICC_Linea_Credito"},
    {"icc_persona", "ICC_Persona"},
    {"icc_credito_persona", "ICC_Credito_Persona"},
    {"icc_analista", "ICC_Analista"},
    {"icc_obligacion", "ICC_Obligacion"},
    {"icc_recuperaciones", "ICC_Recuperaciones"},
    {"icc_colocaciones", "ICC_Colocaciones"},
    {"icc_adjudicaciones", "ICC_Adjudicaciones"},
    {"icc_trx_obligaciones", "ICC_Trx_Obligaciones"},
};

// Keys of the four main files.
inline const std::set<std::string> ARCHIVOS_ICC_PRINCIPALES = {
    "icc_credito", "icc_persona", "icc_credito_persona", "icc_analista"};

// The pairs of ARCHIVOS_ICC whose key is not main, in list order.
inline const ListaArchivos ARCHIVOS_ICC_ADICIONALES = {
    {"icc_linea_credito", "ICC_Linea_Credito"},   {"icc_obligacion", "ICC_Obligacion"},
    {"icc_recuperaciones", "ICC_Recuperaciones"}, {"icc_colocaciones", "ICC_Colocaciones"},
    {"icc_adjudicaciones", "ICC_Adjudicaciones"}, {"icc_trx_obligaciones", "ICC_Trx_Obligaciones"},
};

// The files compared with the previous period, in comparison order.
inline const ListaArchivos ARCHIVOS_ICC_COMPARABLES = {
    {"icc_credito", "ICC_Credito"},
    {"icc_obligacion", "ICC_Obligacion"},
};

// Accepted extensions of report files (ICC and ISC_Saldos), compared in lower case.
inline const std::vector<std::string> EXTENSIONES_ICC_SOPORTADAS = {".csv", ".tsv", ".txt", ".xlsx"};

// Key of the accounting balances file.
inline constexpr std::string_view CLAVE_ISC_SALDOS = "isc_saldos";

// True when the extension (with its dot, any letter case) is accepted.
bool es_extension_soportada(std::string_view extension);

// Path of the file of `clave_archivo` among the folder's direct entries (name
// without extension equal to the key in any letter case, supported extension),
// or empty text. Entries are tried by name in code-point order.
std::string buscar_archivo_icc(const std::string& carpeta, std::string_view clave_archivo);

// Path of the ISC_Saldos file of a folder tree: the direct entry when there is
// one, else the shallowest match (ties: smallest lower-cased path); empty text when none.
std::string buscar_archivo_isc(const std::string& carpeta);

}  // namespace zema
