// Credit officers (ICC_Analista, rules 01.005.xxx).
#include "additional/icc_reglas_adicionales.h"

namespace zema {

namespace {

using namespace adicionales;

constexpr std::string_view ARCHIVO = "ICC_Analista";

constexpr Regla CATALOGOS[] = {
    regla_catalogo("01.005.002", "id_tipo_documento", "id_tipo_documento"),
    regla_catalogo("01.005.004", "id_genero", "id_genero"),
};

constexpr Regla IDENTIFICACION{"01.005.001", "id_analista", "Identificación válida según tipo de documento"};
constexpr Regla NOMBRE{"01.005.003", "nombre", "Nombre con letras y separadores permitidos"};
// Needs the analyst identifiers taken from ICC_Credito.
constexpr Regla CON_CREDITOS{"01.005.005", "id_analista", "Analista asignado al menos a un crédito", {},
                             {Requisito::credito, false, "No hay identificadores de analista asignados en ICC_Credito."}};

// Rules of the manual whose field the official ICC_Analista layout does not have.
constexpr Necesidad CAMPO_INEXISTENTE{
    Requisito::nunca, false,
    "El Manual V1.9 asigna esta regla a ICC_Analista, pero el campo no existe en la estructura oficial de "
    "ICC_Analista."};
// These rules are declared so coverage lists them, with no field or wording and a Requisito::nunca
// need; validar_analistas never evaluates them.
constexpr Regla SIN_CAMPO[] = {{"01.005.006", {}, {}, {}, CAMPO_INEXISTENTE},
                               {"01.005.007", {}, {}, {}, CAMPO_INEXISTENTE},
                               {"01.005.008", {}, {}, {}, CAMPO_INEXISTENTE}};

}  // namespace

// The placeholder rules are declared last, after the evaluated ones.
void declarar_reglas_analistas(ReglasDeclaradas& reglas) {
  declarar(reglas, CATALOGOS);
  for (const Regla* r : {&IDENTIFICACION, &NOMBRE, &CON_CREDITOS}) reglas.push_back(r);
  declarar(reglas, SIN_CAMPO);
}

void validar_analistas(const Tabla& tabla, const ConjuntoTextos* ids_analistas_credito,
                       const CatalogosLocales& catalogos, Hallazgos& hallazgos) {
  // Findings go to Lista::cruces instead of the default Lista::otras.
  SalidaAdicional s(hallazgos, ARCHIVO, Lista::cruces);
  const size_t n = tabla.num_filas();
  const Columna id_analista(tabla, "id_analista"), id_tipo_documento(tabla, "id_tipo_documento"),
      nombre(tabla, "nombre");

  // Both catalogue rules take their Registro from id_analista.
  for (const Regla& c : CATALOGOS) marcar_catalogo(tabla, c, id_analista, catalogos, s);

  for (size_t fila = 0; fila < n; ++fila) {
    const std::string_view analista = texto_celda(id_analista(fila));
    // An empty or unreadable document type gives nothing, which identificacion_valida fails, so
    // the identifier is reported.
    if (!identificacion_valida(analista, entero_celda(id_tipo_documento(fila))))
      s.error(registro_fila(id_analista, fila), IDENTIFICACION, analista);
    if (!nombre_valido(nombre(fila))) s.error(registro_fila(id_analista, fila), NOMBRE, nombre(fila));
  }

  // Every analyst must carry at least one credit of the month.
  if (ids_analistas_credito) {
    // Without the set the rule is not run. An empty id_analista is looked up as the empty text.
    for (size_t fila = 0; fila < n; ++fila) {
      const std::string_view analista = texto_celda(id_analista(fila));
      if (!ids_analistas_credito->contains(analista))
        s.error(registro_fila(id_analista, fila), CON_CREDITOS, analista);
    }
  }
}

}  // namespace zema
