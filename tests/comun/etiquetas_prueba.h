#pragma once
// Labels of the state, situation and classification catalogues, so tests can
// show which findings describe their codes and which do not.
#include "reference/catalogos.h"

namespace zema::prueba {

inline EtiquetasCatalogos etiquetas_estado_situacion() {
  EtiquetasCatalogos et;
  et["id_estado_credito"] = {{"1", "Recibida"},       {"2", "En Estudio"},     {"3", "Aprobada"},
                             {"4", "Negada"},         {"5", "Protocolizada"},  {"6", "Activo"},
                             {"7", "Cancelado"},      {"8", "Vendido-Activo"}, {"9", "Adquirido-Activo"},
                             {"10", "Desincorporado"}, {"11", "Adquirido-Desincorporado"}};
  et["id_situacion_credito"] = {{"0", "No Aplica"},      {"1", "Vigente"},        {"2", "Prorrogado"},
                                {"3", "Reestructurado"}, {"4", "Vencido"},        {"5", "Cobro Judicial"},
                                {"6", "Saneado"}};
  et["id_clasificacion_credito"] = {{"1", "A"}, {"2", "B"},  {"3", "C"},  {"4", "D"}, {"5", "E"},
                                    {"6", "A1"}, {"7", "D1"}, {"8", "D2"}, {"9", "D3"}};
  et["id_modalidad_credito"] = {{"1", "Cuota fija"}, {"2", "Cuota variable"}};
  return et;
}

}  // namespace zema::prueba
