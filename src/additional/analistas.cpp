// Credit officers (ICC_Analista, rules 01.005.xxx).
#include "additional/icc_reglas_adicionales.h"

namespace zema {

namespace {

using namespace adicionales;

constexpr std::string_view ARCHIVO = "ICC_Analista";

constexpr ReglaConCatalogo CATALOGOS[] = {
    {{"01.005.002", "id_tipo_documento"}, "id_tipo_documento"},
    {{"01.005.004", "id_genero"}, "id_genero"},
};

constexpr Regla IDENTIFICACION{"01.005.001", "id_analista", "Identificación válida según tipo de documento"};
constexpr Regla NOMBRE{"01.005.003", "nombre", "Nombre con letras y separadores permitidos"};
constexpr Regla CON_CREDITOS{"01.005.005", "id_analista", "Analista asignado al menos a un crédito"};

// Rules of the manual whose field the official ICC_Analista layout does not have.
constexpr Regla SIN_CAMPO[] = {{"01.005.006"}, {"01.005.007"}, {"01.005.008"}};

constexpr std::string_view SIN_ANALISTAS_CREDITO = "No hay identificadores de analista asignados en ICC_Credito.";
constexpr std::string_view CAMPO_INEXISTENTE =
    "El Manual V1.9 asigna esta regla a ICC_Analista, pero el campo no existe en la estructura oficial de "
    "ICC_Analista.";

}  // namespace

void declarar_reglas_analistas(ReglasDeclaradas& reglas) {
  for (const ReglaConCatalogo& c : CATALOGOS) reglas.push_back(&c.regla);
  for (const Regla* r : {&IDENTIFICACION, &NOMBRE, &CON_CREDITOS}) reglas.push_back(r);
  for (const Regla& r : SIN_CAMPO) reglas.push_back(&r);
}

std::vector<FilaInconsistencia> validar_analistas(const Tabla& tabla, const ConjuntoTextos* ids_analistas_credito,
                                                  const CatalogosLocales& catalogos, SeguimientoCobertura& cobertura) {
  SalidaAdicional s(ARCHIVO, cobertura);
  const size_t n = tabla.num_filas();
  const double filas = static_cast<double>(n);
  const Columna id_analista(tabla, "id_analista"), id_tipo_documento(tabla, "id_tipo_documento"),
      nombre(tabla, "nombre");

  for (const ReglaConCatalogo& c : CATALOGOS) marcar_catalogo(tabla, c, id_analista, catalogos, s);
  cobertura.marcar_evaluada(IDENTIFICACION.codigo, filas);
  cobertura.marcar_evaluada(NOMBRE.codigo, filas);

  for (size_t fila = 0; fila < n; ++fila) {
    const std::string_view analista = texto_celda(id_analista(fila));
    if (!identificacion_valida(analista, entero_celda(id_tipo_documento(fila))))
      s.error(registro_fila(id_analista, fila), IDENTIFICACION, analista);
    if (!nombre_valido(nombre(fila))) s.error(registro_fila(id_analista, fila), NOMBRE, nombre(fila));
  }

  // Every analyst must carry at least one credit of the month.
  if (ids_analistas_credito) {
    cobertura.marcar_evaluada(CON_CREDITOS.codigo, filas);
    for (size_t fila = 0; fila < n; ++fila) {
      const std::string_view analista = texto_celda(id_analista(fila));
      if (!ids_analistas_credito->contains(analista))
        s.error(registro_fila(id_analista, fila), CON_CREDITOS, analista);
    }
  } else {
    cobertura.marcar_no_evaluable(CON_CREDITOS.codigo, SIN_ANALISTAS_CREDITO);
  }
  for (const Regla& r : SIN_CAMPO) cobertura.marcar_no_evaluable(r.codigo, CAMPO_INEXISTENTE);
  return std::move(s.filas);
}

}  // namespace zema
