#include "ejecucion/validacion_icc.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "additional/icc_reglas_adicionales.h"
#include "ejecucion/tiempos_fase.h"
#include "intake/archivos.h"
#include "intake/carga.h"
#include "nucleo/control.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/hilos.h"
#include "nucleo/texto.h"
#include "intake/validacion_campos.h"
#include "reference/catalogos.h"
#include "reference/estructura.h"
#include "rules/entorno.h"
#include "ejecucion/reglas_sistema.h"
#include "intake/reglas_estructura.h"
#include "rules/reglas_registro.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

// A path counts only when it is non-empty and names something that exists.
bool _ruta_existe(const std::optional<std::string>& ruta) {
  if (!ruta || ruta->empty()) return false;
  std::error_code ec;
  return fs::exists(*ruta, ec);
}

std::string _mayusculas_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::vector<std::string> _nombres(const EspecificacionesArchivo& especificacion) {
  std::vector<std::string> nombres;
  nombres.reserve(especificacion.size());
  for (const auto& e : especificacion) nombres.push_back(e.nombre);
  return nombres;
}

const EspecificacionesArchivo* _especificacion(const MapaEspecificaciones& mapa, const std::string& clave) {
  auto it = mapa.find(clave);
  return (it == mapa.end() || it->second.empty()) ? nullptr : &it->second;
}

// What one run holds while it works. Tables stay in place once loaded: the rule
// environment keeps views into their text.
struct EstadoEjecucion {
  Fecha fecha_corte;
  int edad_minima_nacimiento_anios = 18;
  std::optional<double> tipo_cambio_oficial_corte;
  PorcentajesProvision porcentajes_provision;
  std::set<std::string> validaciones_excluidas;

  CatalogosLocales catalogos_locales;
  EtiquetasCatalogos etiquetas_catalogos_locales;
  std::set<std::string> catalogo_municipios_validos;
  std::set<std::string> catalogo_actividades;
  MapaEspecificaciones especificaciones_icc;

  Tabla df_credito, df_persona, df_credito_persona, df_analista;
  bool hay_credito = false, hay_persona = false, hay_credito_persona = false, hay_analista = false;
  std::vector<std::pair<std::string, Tabla>> dfs_adicionales;  // key -> table, in load order
  std::optional<Tabla> df_credito_anterior;
  std::optional<Tabla> df_obligacion_anterior;
  std::set<std::string> departamentos;  // read only when ICC_Adjudicaciones was loaded

  // Table of an additional file that was loaded, or null.
  const Tabla* tabla_adicional(std::string_view clave) const {
    for (const auto& [k, t] : dfs_adicionales)
      if (k == clave) return &t;
    return nullptr;
  }
};

const MapaAlias ALIAS_PERSONA = {
    {"FechaNacimiento", "fecha_nacimiento"},
    {"Id_tipo_persona", "id_tipo_persona"},
    {"Id_tipo_grupo", "id_tipo_grupo"},
};

// What the run had for the rules the record passes and the additional files declare.
Disponibles _disponibles(const EstadoEjecucion& ctx, const Hallazgos& h) {
  Disponibles d;
  const auto archivo = [&](std::string_view etiqueta, bool cargado, const Tabla& tabla) {
    if (cargado) d.filas.emplace(etiqueta, static_cast<int64_t>(tabla.num_filas()));
  };
  archivo("ICC_Credito", ctx.hay_credito, ctx.df_credito);
  archivo("ICC_Persona", ctx.hay_persona, ctx.df_persona);
  archivo("ICC_Credito_Persona", ctx.hay_credito_persona, ctx.df_credito_persona);
  archivo("ICC_Analista", ctx.hay_analista, ctx.df_analista);
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC)
    if (const Tabla* t = ctx.tabla_adicional(clave)) archivo(etiqueta, true, *t);
  const auto cumple = [&](Requisito r, bool si) {
    if (si) d.requisitos.insert(r);
  };
  cumple(Requisito::credito, ctx.hay_credito);
  cumple(Requisito::persona, ctx.hay_persona);
  cumple(Requisito::credito_persona, ctx.hay_credito_persona);
  cumple(Requisito::analista, ctx.hay_analista);
  cumple(Requisito::linea_credito, ctx.tabla_adicional("icc_linea_credito") != nullptr);
  cumple(Requisito::obligacion, ctx.tabla_adicional("icc_obligacion") != nullptr);
  cumple(Requisito::transacciones, ctx.tabla_adicional("icc_trx_obligaciones") != nullptr);
  cumple(Requisito::obligacion_anterior, ctx.df_obligacion_anterior.has_value());
  cumple(Requisito::tipo_cambio, ctx.tipo_cambio_oficial_corte.has_value());
  cumple(Requisito::departamentos, !ctx.departamentos.empty());
  d.hay_catalogo = [&ctx](std::string_view nombre) {
    const std::set<std::string>* codigos = adicionales::codigos_catalogo(ctx.catalogos_locales, nombre);
    return codigos && !codigos->empty();
  };
  d.registros = h.registros_evaluados();
  return d;
}

// Coverage marks of every declared ICC rule whose file was loaded, then every file not loaded.
void _marcar_cobertura(const EstadoEjecucion& ctx, const Hallazgos& h, SeguimientoCobertura& cob) {
  const Disponibles d = _disponibles(ctx, h);
  cob.marcar_declaradas(reglas_declaradas(), d);
  cob.marcar_declaradas(reglas_adicionales_declaradas(), d);
  cob.marcar_archivos_no_cargados(d);
}

// The non-empty cells of a column; `sin_na` also leaves out "NA" in any letter case.
ConjuntoTextos _identificadores(const Tabla& tabla, std::string_view columna, bool sin_na = false) {
  ConjuntoTextos ids;
  const int c = tabla.indice_columna(columna);
  if (c < 0) return ids;
  for (size_t f = 0; f < tabla.num_filas(); ++f) {
    const std::string_view id = tabla.celda(f, static_cast<size_t>(c));
    if (id.empty() || (sin_na && id.size() == 2 && (id[0] == 'N' || id[0] == 'n') && (id[1] == 'A' || id[1] == 'a')))
      continue;
    ids.emplace(id);
  }
  return ids;
}

// Obligation identifier -> whole number of its id_moneda; a later row of the same identifier wins.
MonedasObligacion _monedas_obligacion(const Tabla& obligaciones) {
  MonedasObligacion monedas;
  const int c_id = obligaciones.indice_columna("id_obligacion");
  const int c_moneda = obligaciones.indice_columna("id_moneda");
  if (c_id < 0) return monedas;
  for (size_t f = 0; f < obligaciones.num_filas(); ++f) {
    const std::string_view id = obligaciones.celda(f, static_cast<size_t>(c_id));
    if (id.empty()) continue;
    monedas.insert_or_assign(std::string(id),
                             c_moneda < 0 ? std::nullopt : a_entero(obligaciones.celda(f, static_cast<size_t>(c_moneda))));
  }
  return monedas;
}

// Step 13: each additional file that was loaded goes to its validator, in the run's
// order; analysts report to the cross findings, the others to the other findings.
void _validar_archivos_adicionales(const EstadoEjecucion& ctx, const IndicesCruce& indices, Hallazgos& h) {
  const CatalogosLocales& cat = ctx.catalogos_locales;
  const Tabla* obligaciones = ctx.tabla_adicional("icc_obligacion");
  const Tabla* transacciones = ctx.tabla_adicional("icc_trx_obligaciones");
  const Tabla* lineas = ctx.tabla_adicional("icc_linea_credito");
  const Tabla* adjudicaciones = ctx.tabla_adicional("icc_adjudicaciones");

  // The identifiers of persons and credits (without the empty text) come from the
  // indexes of the record rules, which hold every one of them already.
  if (lineas)
    validar_lineas_credito(*lineas, ctx.hay_persona ? ConsultaTextos::de(indices.ids_persona, true) : nullptr, cat,
                           h, ctx.tipo_cambio_oficial_corte);
  if (ctx.hay_analista) {
    std::optional<ConjuntoTextos> analistas;
    if (ctx.hay_credito) analistas = _identificadores(ctx.df_credito, "id_analista", true);
    validar_analistas(ctx.df_analista, analistas ? &*analistas : nullptr, cat, h);
  }
  if (obligaciones)
    validar_obligaciones(*obligaciones, cat, h, ctx.df_obligacion_anterior ? &*ctx.df_obligacion_anterior : nullptr,
                         transacciones, ctx.fecha_corte);
  if (const Tabla* recuperaciones = ctx.tabla_adicional("icc_recuperaciones")) validar_recuperaciones(*recuperaciones, cat, h);
  if (const Tabla* colocaciones = ctx.tabla_adicional("icc_colocaciones")) validar_colocaciones(*colocaciones, cat, h);
  if (adjudicaciones)
    validar_adjudicaciones(*adjudicaciones, ctx.hay_credito ? ConsultaTextos::de(indices.ids_credito, true) : nullptr,
                           cat, ctx.departamentos, ctx.fecha_corte, h);
  if (transacciones) {
    std::optional<ConjuntoTextos> ids;
    MonedasObligacion monedas;
    if (obligaciones) {
      ids = _identificadores(*obligaciones, "id_obligacion");
      monedas = _monedas_obligacion(*obligaciones);
    }
    validar_transacciones_obligaciones(*transacciones, ids ? &*ids : nullptr, cat, ctx.fecha_corte, h, monedas);
  }
}

// Reference data of the run: code catalogues and labels, the valid municipalities
// and activities (the manual's, when given), the layouts of the ICC files.
void _leer_referencia(EstadoEjecucion& ctx, const Seleccion& p) {
  ctx.catalogos_locales = cargar_catalogos_locales();
  ctx.etiquetas_catalogos_locales = cargar_etiquetas_catalogos_locales();
  std::set<std::string> municipios;
  if (auto it = ctx.catalogos_locales.find("id_municipio"); it != ctx.catalogos_locales.end()) municipios = it->second;
  if (auto it = ctx.catalogos_locales.find("id_actividad_economica"); it != ctx.catalogos_locales.end())
    ctx.catalogo_actividades = it->second;
  ctx.catalogo_municipios_validos = cargar_municipios_validos();
  if (ctx.catalogo_municipios_validos.empty()) ctx.catalogo_municipios_validos = municipios;
  if (_ruta_existe(p.ruta_manual)) {
    CatalogosManual manual = extraer_catalogos_desde_pdf(*p.ruta_manual);
    if (!manual.municipios.empty()) ctx.catalogo_municipios_validos = std::move(manual.municipios);
    if (!manual.actividades.empty()) ctx.catalogo_actividades = std::move(manual.actividades);
  }
  ctx.especificaciones_icc = cargar_especificaciones_archivos_icc();
}

// One of the four main files: where it comes from, how it is read, where its findings go.
struct Principal {
  std::string_view clave;
  std::string_view etiqueta;
  std::optional<std::string> Seleccion::*ruta;
  const MapaAlias* alias;
  Lista lista;
  bool EstadoEjecucion::*hay;
  Tabla EstadoEjecucion::*tabla;
  const EspecificacionesArchivo* especificacion;  // null when the layout has none
  std::vector<std::string> columnas;              // the layout's, or the built-in ones
};

std::array<Principal, 4> _principales(const EstadoEjecucion& ctx) {
  std::array<Principal, 4> r = {{
      {"icc_credito", "ICC_Credito", &Seleccion::ruta_credito, nullptr, Lista::credito, &EstadoEjecucion::hay_credito,
       &EstadoEjecucion::df_credito, nullptr, COLUMNAS_CREDITO_ESPERADAS},
      {"icc_persona", "ICC_Persona", &Seleccion::ruta_persona, &ALIAS_PERSONA, Lista::persona,
       &EstadoEjecucion::hay_persona, &EstadoEjecucion::df_persona, nullptr, COLUMNAS_PERSONA_ESPERADAS},
      {"icc_credito_persona", "ICC_Credito_Persona", &Seleccion::ruta_credito_persona, nullptr, Lista::cruces,
       &EstadoEjecucion::hay_credito_persona, &EstadoEjecucion::df_credito_persona, nullptr,
       COLUMNAS_CREDITO_PERSONA_ESPERADAS},
      {"icc_analista", "ICC_Analista", &Seleccion::ruta_analista, nullptr, Lista::cruces,
       &EstadoEjecucion::hay_analista, &EstadoEjecucion::df_analista, nullptr, COLUMNAS_ANALISTA_ESPERADAS},
  }};
  for (Principal& a : r) {
    a.especificacion = _especificacion(ctx.especificaciones_icc, std::string(a.clave));
    if (a.especificacion) a.columnas = _nombres(*a.especificacion);
  }
  return r;
}

// Loads and cleans one main file: an absent file is an empty table with the expected columns.
void _cargar_principal(EstadoEjecucion& ctx, const Seleccion& p, const Principal& a, Hallazgos& h) {
  const std::optional<std::string>& ruta = p.*a.ruta;
  ctx.*a.hay = _ruta_existe(ruta);
  if (!(ctx.*a.hay)) {
    ctx.*a.tabla = Tabla(a.columnas);
    return;
  }
  fase_en_curso(fmt::format("Leyendo {}", a.etiqueta));
  ResultadoCarga carga = cargar_tabla(*ruta, a.columnas, std::string(a.etiqueta), a.alias, false, a.especificacion, true);
  h.lista(a.lista).anexar(std::move(carga.inconsistencias));
  ctx.*a.tabla = std::move(carga.tabla);
}

bool _hay_periodo_anterior(const Seleccion& p) {
  std::error_code ec;
  return p.ruta_periodo_anterior && !p.ruta_periodo_anterior->empty() && fs::is_directory(*p.ruta_periodo_anterior, ec);
}

// The previous period's credit file is as large as the current one: it loads on a
// second thread while this one loads the current files.
EnSegundoPlano<ResultadoCarga> _iniciar_credito_anterior(const Seleccion& p, const Principal& credito) {
  if (!_hay_periodo_anterior(p)) return {};
  const std::string ruta = buscar_archivo_icc(*p.ruta_periodo_anterior, "icc_credito");
  if (ruta.empty()) return {};
  return en_segundo_plano([ruta, &credito] {
    return cargar_tabla(ruta, credito.columnas, "ICC_Credito_Periodo_Anterior", nullptr, true, credito.especificacion,
                        true);
  });
}

// The name a user knows a file by: its label in ARCHIVOS_ICC, else its key.
std::string_view _etiqueta_archivo(std::string_view clave) {
  for (const auto& [k, etiqueta] : ARCHIVOS_ICC)
    if (k == clave) return etiqueta;
  return clave;
}

// The additional files given, each loaded and checked against its layout; one without
// a layout is reported and left out.
void _cargar_adicionales(EstadoEjecucion& ctx, const Seleccion& p, Hallazgos& h) {
  for (const auto& [clave, ruta] : p.rutas_adicionales) {
    if (!_ruta_existe(ruta)) continue;
    fase_en_curso(fmt::format("Leyendo {}", _etiqueta_archivo(clave)));
    const auto* espec = _especificacion(ctx.especificaciones_icc, clave);
    if (!espec) {
      h.agregar(Lista::otras, clave, "archivo", ESTRUCTURA_CONFIG, {.valor = ruta});
      continue;
    }
    const std::string etiqueta = _mayusculas_ascii(clave);
    ResultadoCarga carga = cargar_tabla(ruta, _nombres(*espec), etiqueta, &ALIAS_CAMPOS, true, espec, true);
    auto campos = validar_datos_genericos_archivo(carga.tabla, *espec, etiqueta);
    h.otras.anexar(std::move(carga.inconsistencias));
    h.otras.anexar(std::move(campos));
    ctx.dfs_adicionales.emplace_back(clave, std::move(carga.tabla));
  }
}

// The previous period's credits (loading on the other thread) and obligations. Their
// findings go after those of the additional files.
void _cargar_periodo_anterior(EstadoEjecucion& ctx, const Seleccion& p, EnSegundoPlano<ResultadoCarga>& credito,
                              Hallazgos& h) {
  if (!_hay_periodo_anterior(p)) return;
  fase_en_curso("Leyendo el período anterior");
  if (credito.iniciada()) {
    ResultadoCarga carga = credito.obtener();
    h.otras.anexar(std::move(carga.inconsistencias));
    ctx.df_credito_anterior = std::move(carga.tabla);
  }
  const std::string ruta_obligacion = buscar_archivo_icc(*p.ruta_periodo_anterior, "icc_obligacion");
  if (ruta_obligacion.empty()) return;
  // Without a layout the previous file cannot be read column by column: say so
  // as for a current additional file without one.
  const auto* espec = _especificacion(ctx.especificaciones_icc, "icc_obligacion");
  if (!espec) {
    h.agregar(Lista::otras, "icc_obligacion", "archivo", ESTRUCTURA_CONFIG, {.valor = ruta_obligacion});
    return;
  }
  ResultadoCarga carga = cargar_tabla(ruta_obligacion, _nombres(*espec), "ICC_Obligacion_Periodo_Anterior",
                                      &ALIAS_CAMPOS, true, espec, true);
  h.otras.anexar(std::move(carga.inconsistencias));
  ctx.df_obligacion_anterior = std::move(carga.tabla);
}

// What the record rules read: the loaded tables, the run's parameters and reference data.
EntradasReglas _entradas_reglas(const EstadoEjecucion& ctx, const Seleccion& p,
                                const EspecificacionesArchivo* espec_credito) {
  EntradasReglas e;
  e.credito = &ctx.df_credito;
  e.persona = &ctx.df_persona;
  e.credito_persona = &ctx.df_credito_persona;
  e.analista = &ctx.df_analista;
  e.linea_credito = ctx.tabla_adicional("icc_linea_credito");
  e.credito_anterior = ctx.df_credito_anterior ? &*ctx.df_credito_anterior : nullptr;
  e.hay_credito = ctx.hay_credito;
  e.hay_persona = ctx.hay_persona;
  e.hay_credito_persona = ctx.hay_credito_persona;
  e.hay_analista = ctx.hay_analista;
  e.fecha_corte = ctx.fecha_corte;
  e.fecha_ejecucion = fecha_ejecucion(p);
  e.tipo_cambio_oficial_corte = ctx.tipo_cambio_oficial_corte;
  e.edad_minima_nacimiento_anios = ctx.edad_minima_nacimiento_anios;
  e.catalogos_locales = &ctx.catalogos_locales;
  e.etiquetas = &ctx.etiquetas_catalogos_locales;
  e.municipios = &ctx.catalogo_municipios_validos;
  e.actividades = &ctx.catalogo_actividades;
  e.porcentajes = &ctx.porcentajes_provision;
  e.especificacion_credito = espec_credito;
  return e;
}

}  // namespace

void filtrar_validaciones_desactivadas(ListaHallazgos& filas, const std::set<std::string>& excluidas) {
  // Filtered in place: a list of millions is not held twice.
  if (excluidas.empty()) return;
  filas.quitar_si([&](const FilaInconsistencia& f) {
    return validacion_esta_excluida(std::string(limpiar_texto(f.regla)), excluidas);
  });
}

ResultadoValidacion validar_icc(const Seleccion& p, SeguimientoCobertura* seguimiento) {
  EstadoEjecucion ctx;

  // 1. Settings.
  ctx.fecha_corte = p.fecha_corte;
  ctx.edad_minima_nacimiento_anios = p.edad_minima_nacimiento_anios;
  ctx.tipo_cambio_oficial_corte = p.tipo_cambio_oficial_corte;
  ctx.porcentajes_provision =
      p.porcentajes_provision ? *p.porcentajes_provision : cargar_configuracion_provision().porcentajes;
  ctx.validaciones_excluidas = codigos_limpios(p.validaciones_excluidas);

  // 2. Reference data; the rules' codes checked against the catalogue before any work.
  std::optional<SeguimientoCobertura> propio;
  SeguimientoCobertura& cobertura = seguimiento ? *seguimiento : propio.emplace();
  verificar_reglas_declaradas(reglas_declaradas(), cobertura.reglas());
  verificar_reglas_declaradas(reglas_adicionales_declaradas(), cobertura.reglas());
  // One sink for every finding of the run: the record rules and the additional files
  // report to it; the loaders' findings join its lists and are filtered at the end.
  const FiltroReglas filtro(ctx.validaciones_excluidas, reglas_del_sistema().todas);
  RedaccionOficial redaccion;
  for (const auto& [codigo, regla] : cobertura.reglas()) redaccion.emplace(codigo, regla.descripcion);
  Hallazgos h(filtro, &redaccion);
  _leer_referencia(ctx, p);
  marcar_fase("datos de referencia");

  // 3-4. The four main files; meanwhile the previous period's credits load on a second thread.
  const std::array<Principal, 4> principales = _principales(ctx);
  EnSegundoPlano<ResultadoCarga> credito_anterior = _iniciar_credito_anterior(p, principales[0]);
  for (const Principal& a : principales) _cargar_principal(ctx, p, a, h);
  marcar_fase("cuatro archivos principales");

  // 5. Additional files.
  _cargar_adicionales(ctx, p, h);
  marcar_fase("archivos adicionales");

  // 9. Field checks of the main files, done while the previous period's credits may
  // still be loading on the other thread (their findings go to other lists).
  for (const Principal& a : principales)
    if (ctx.*a.hay && a.especificacion) {
      fase_en_curso(fmt::format("Revisando los campos de {}", a.etiqueta));
      validar_datos_genericos_archivo(ctx.*a.tabla, *a.especificacion, std::string(a.etiqueta), h.lista(a.lista));
    }
  marcar_fase("validación de campos");

  // 6-7. The previous period, and its obligations that disappeared with the current file.
  _cargar_periodo_anterior(ctx, p, credito_anterior, h);
  marcar_fase("período anterior");
  if (ctx.df_obligacion_anterior && !ctx.tabla_adicional("icc_obligacion"))
    validar_obligaciones_sin_archivo_actual(*ctx.df_obligacion_anterior, h);

  // 10-11. Typed view of the credit table, classification base and contagion,
  // and the other indexes of the record rules.
  fase_en_curso("Preparando las reglas");
  const EntornoReglas entorno(_entradas_reglas(ctx, p, principales[0].especificacion));
  marcar_fase("índices y contagio");

  // 12. Record rules, appended after the loader and field-check findings of each list.
  // From here to the end of the additional validators every block the lists take is
  // charged against the memory left now.
  if (ctx.tabla_adicional("icc_adjudicaciones")) ctx.departamentos = cargar_departamentos_validos();
  h.cargar_a(std::make_shared<PresupuestoHallazgos>("guardar las inconsistencias de sus registros"));
  fase_en_curso("Reglas de crédito");
  ejecutar_reglas_registro(entorno, h);
  marcar_fase("reglas de registro");

  // 13. Validators of the additional files.
  fase_en_curso("Validando archivos adicionales");
  _validar_archivos_adicionales(ctx, entorno.cruces, h);
  // Nothing reads the previous period's credits after the record rules (the sheets
  // use the current table and the classification base): their memory goes before
  // the sheets are built.
  ctx.df_credito_anterior.reset();
  h.cargar_a(nullptr);
  marcar_fase("validadores adicionales");

  // 14. Coverage marks, from the rules' declarations.
  fase_en_curso("Resumen y clasificación");
  _marcar_cobertura(ctx, h, cobertura);

  // 16. Drop disabled findings the loaders gave; mark disabled rules.
  for (ListaHallazgos* lista : {&h.credito, &h.persona, &h.cruces, &h.otras})
    filtrar_validaciones_desactivadas(*lista, ctx.validaciones_excluidas);
  cobertura.marcar_excluidas_icc(ctx.validaciones_excluidas);
  marcar_fase("cobertura y filtro");

  // 17. The summary, the classification and state rows, coverage and the loaded tables.
  std::map<std::string, std::string> descripciones(redaccion.begin(), redaccion.end());
  // The summary reads the findings on a second thread while this one builds the
  // classification tables from the environment; the lists move once it is done.
  ResultadoValidacion r;
  EnSegundoPlano<TablaValores> resumen(
      [&] { return construir_resumen({&h.credito, &h.persona, &h.cruces, &h.otras}, descripciones); });
  construir_tablas_clasificacion(entorno, r.clasificacion, r.situacion);
  r.resumen = resumen.obtener();
  r.credito = std::move(h.credito);
  r.persona = std::move(h.persona);
  r.cruces = std::move(h.cruces);
  r.otras = std::move(h.otras);
  r.cobertura = cobertura.a_dataframe();
  comprobar_cancelacion();
  marcar_fase("tablas del libro");
  if (ctx.hay_credito) r.tabla_credito = std::move(ctx.df_credito);
  for (auto& [clave, tabla] : ctx.dfs_adicionales)
    if (clave == "icc_obligacion") r.tabla_obligacion = std::move(tabla);
  return r;
}

}  // namespace zema
