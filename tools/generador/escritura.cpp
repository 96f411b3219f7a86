/*
 * Resolves which reference catalogue feeds a coded column, renaming a few columns through a fixed
 * alias table.
 */
#include "generador/escritura.h"

namespace zema::generador {

namespace {

// Catalogues looked up under another name than the column's.
const std::map<std::string, std::string, std::less<>> ALIAS_CATALOGO = {
    {"id_forma_entrega", "id_forma_pago"},
    {"id_lugar_pago", "id_tipo_lugar"},
    {"id_tipo_movimiento", "id_tipo_trx_obligacion"},
    {"id_pais_residencia", "id_pais"},
};

}  // namespace

const std::vector<std::string>* catalogo_de_columna(const Referencia& ref, std::string_view columna) {
  const auto alias = ALIAS_CATALOGO.find(columna);
  // Columns absent from the alias table are looked up under their own name.
  return ref.catalogo(alias == ALIAS_CATALOGO.end() ? columna : std::string_view(alias->second));
}

}  // namespace zema::generador
