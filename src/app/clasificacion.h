/*
 * Header names, in sheet order, for the two informative per-credit sheets; both lists begin with
 * id_credito.
 */
#pragma once
// Classification and provision per credit: the columns of the two informative
// sheets built from the credit table.
#include <string>
#include <vector>

namespace zema {

// Twenty-five headers: each of the four Clas columns and each of the two status ids is followed by
// its text column.
inline const std::vector<std::string> COLUMNAS_CLASIFICACION = {
    "id_credito",          "id_persona",           "Grupo",
    "Dias Mora Principal", "Clas Reportada",       "Clas Reportada Texto",
    "Clas Esperada",       "Clas Esperada Texto",  "Clas Contagio",
    "Clas Contagio Texto", "Creditos Contagio",    "Clas Provision",
    "Clas Provision Texto", "Clasificacion OK",    "Saldo",
    "Intereses",           "Base Provisionable",   "% Provisión",
    "Provisión Reportada", "Provisión Mínima",     "Provisión OK",
    "id_estado_credito",   "id_estado_credito_texto", "id_situacion_credito",
    "id_situacion_credito_texto",
};

// Eleven headers, mixing status names with amounts and days in arrears.
inline const std::vector<std::string> COLUMNAS_SITUACION = {
    "id_credito", "Estado",            "Situación",        "Cuenta contable", "Saldo",         "Provisión",
    "Interés corriente", "Interés vencido", "Mora días", "Monto en mora",   "Monto saneado",
};

}  // namespace zema
