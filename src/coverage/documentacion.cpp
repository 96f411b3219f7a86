/*
 * Builds the validation-side sheets of a run: the merged catalogue of every validation, the table
 * of validations that were not run, the fixed documentation table, and the coverage table merged
 * with that documentation. CRITERIOS fixes the documentation rows, and any row without its own
 * note takes its text from the rule declarations via _declarada. obtener_catalogo_validaciones
 * re-reads the ICC and ISC rule files on each call. The excluded-validations table and the
 * integration step call it only through _catalogo_por_codigo. The integration step calls
 * crear_dataframe_documentacion_cobertura and then sorts each documentation row onto the matching
 * coverage rows or appends it as an informative row.
 */
#include "coverage/documentacion.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>
#include <utility>

#include "coverage/reglas_isc.h"
#include "intake/archivos.h"
#include "nucleo/conversiones.h"
#include "nucleo/texto.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

// One row of the fixed documentation table, in table order: a code whose
// criterion its rule's declaration gives, or a documented point of the system's
// scope with its own text.
struct CriterioDocumentado {
  // Either a rule code that has a declaration or a scope point that exists only in this table; it
  // is also the Regla cell of the row.
  std::string_view codigo;
  // Only an empty note makes the row look up the declared criterion, so a row with a note needs no
  // declaration at all.
  std::string_view nota = {};  // empty: the criterion declared with the code's rule
};

// The only row whose text is extended at build time, with the path of the provision settings file
// appended after the note.
constexpr std::string_view CODIGO_CONFIGURACION = "CONFIG_PROVISION";
// Appended after the CRITERIOS rows rather than listed in them, which is why the integration step
// reserves one extra row.
constexpr std::string_view CODIGO_AUTOR = "AUTOR";

// The rows before the author's credit. The criterion of CONFIG_PROVISION is
// completed with the path of the settings file in use.
constexpr CriterioDocumentado CRITERIOS[] = {
    {"01.001.004"},
    {"01.001.018"},
    {"01.001.023"},
    {"01.001.065"},
    {"01.001.067"},
    {"01.001.070"},
    {"01.001.049"},
    {"01.001.075"},
    {"01.003.004"},
    {"01.003.009"},
    {"01.003.012"},
    {"01.003.018"},
    {"01.004.011"},
    {"01.004.012"},
    {"PROVISION",
     "Base = saldo + intereses provisionables; usa clasificación contagiada por persona cuando existe "
     "ICC_Credito_Persona"},
    {"CONFIG_PROVISION",
     "Porcentajes cargados al abrir la aplicación desde: "},
    {"CLASIFICACION_DIAS"},
    {"FECHA_ESTADO_CORTE",
     "fecha_estado no debe ser posterior a la fecha de corte"},
    {"FECHA_ESTADO_CANCELADO",
     "Créditos cancelados deben tener fecha_estado en el mismo mes y año de la fecha de corte"},
    {"CANCELADO_DIAS_MORA"},
    {"01.001.052"},
    {"CANCELADO_DATOS_CONTRACTUALES"},
    {"CANCELADO_PERIODO_ANTERIOR"},
    {"CREDITO_NO_REPORTADO"},
    {"DESINCORPORADO_SALDO"},
    {"DESINCORPORADO_TRAMOS"},
    {"PRORROGA_VALORES"},
    {"PRORROGA_FECHA"},
    {"RENEGOCIADO_ID_REUTILIZADO"},
    {"CREDITO_GRUPAL_AGRUPACION"},
    {"01.001.115"},
    {"SANEADO_SALDO"},
    {"SANEADO_PROVISION"},
    {"SANEADO_INTERES_CORRIENTE"},
    {"SANEADO_POR_VENCER"},
    {"SANEADO_BUCKET_VENCIDO"},
    {"SANEADO_CONTINUIDAD"},
    {"SANEADO_MODALIDAD"},
    {"SANEADO_FECHA_DESINCORPORACION"},
    {"01.001.064"},
    {"CREDITO_ANTERIOR_NO_CANCELADO"},
    {"OBLIGACION_CANCELADA_SIN_PAGO"},
    {"01.006.022"},
    {"01.006.023"},
    {"OBLIGACION_NO_REPORTADA"},
    {"PERIODO_ANTERIOR",
     "Si no se selecciona la carpeta anterior, las comparaciones mensuales se omiten y se enumeran en "
     "Validaciones_Excluidas"},
    {"TRX_FUERA_PERIODO"},
    {"FORMATO_CREDITOS_ADJUDICACION"},
    {"ESTRUCTURA_VARCHAR_COMILLAS"},
    {"CODIFICACION_ARCHIVO"},
    {"CATALOGOS",
     "Se validan códigos de catálogos contra ValidadorZEMA/catalogos.json"},
    {"CUENTA_AGRUPACION_SITUACION",
     "Moneda nacional: cuenta contable exacta segun agrupacion y situacion del credito"},
    {"CUENTA_SANEADO_ANIO",
     "Moneda nacional: cuenta 82040208 en 2016 y consecutiva segun el anio de fecha_estado del credito saneado"},
    {"01.001.022"},
    {"LIMITACION_EEFF",
     "No se concilian saldos de cartera contra estados financieros porque esos saldos no forman parte de las carpetas "
     "ICC"},
    {"LIMITACION_SANEAMIENTO",
     "No se determina si el saneamiento cumple la Norma de Gestión de Riesgo Crediticio; se validan únicamente los "
     "campos reportados"},
    {"LIMITACION_GRUPALES_SINDICADOS",
     "No se reconstruye la distribución contractual de créditos grupales ni la composición del identificador sindicado "
     "sin datos fuente"},
    {"LIMITACION_CONVERSION_MONEDA",
     "No se reconstruye el tipo de cambio histórico usado antes de agrupar colocaciones y recuperaciones; se validan "
     "estructura, catálogos, montos y unicidad"},
    {"LIMITACION_OTRAS_FUENTES",
     "La regla 01.008.008 menciona OTRAS FUENTES, pero el catálogo id_tipo_fondo_colocacion del Manual V1.9 no publica "
     "un código para ese valor; la cobertura se reporta como parcial"},
    {"CRITERIO_ESTADO_11",
     "Se aplica la sección 8.2.3: Adquirido-Desincorporado corresponde exclusivamente a cartera adquirida saneada; la "
     "regla 01.001.039 contiene una redacción contradictoria"},
    {"LIMITACION_TASA_RECUPERACION",
     "No se valida la tasa de recuperación de saneados: la estructura ICC_Credito no contiene un campo específico para "
     "ese dato"},
    {"LIMITACION_DATOS_CANCELACION",
     "Con dos cierres mensuales no se puede demostrar si clasificación, situación, cuenta y analista cambiaron dentro "
     "del mes antes de la cancelación; se valida el valor reportado, pero no se fuerza que sea igual al cierre "
     "anterior"},
    {"LIMITACION_LINEA_ENTREGAS_PARCIALES",
     "El catálogo id_tipo_linea no identifica de forma exclusiva los Límites Autorizados con Entregas Parciales; por "
     "ello no se puede aplicar automáticamente su regla especial de saldo decreciente"},
    {"02.001.001-009",
     "ISC_Saldos aplica las nueve validaciones oficiales de cuenta, moneda, saldo, unicidad, MUC, balance, moneda "
     "integradora y jerarquía contable"},
    {"ISC_SALDO_INICIAL_ANTERIOR"},
    {"ISC_ECUACION_SALDO"},
    {"ISC_MONEDA_INTEGRADORA",
     "Saldo moneda 0 = moneda 1 + moneda 2 + moneda 3 multiplicada por el tipo de cambio oficial de corte"},
    {"CUADRE_ICC_ISC"},
};

// The documented declaration of `codigo`: the one that gives its description or criterion.
const Regla& _declarada(const ReglasSistema& declaradas, std::string_view codigo) {
  // Linear scan in declaration order: a code declared several times uses its first declaration for
  // which documentada() holds.
  for (const Regla* r : declaradas.todas)
    if (r->codigo == codigo && r->documentada()) return *r;
  // Any CRITERIOS row without a note must name a documented declaration, or building the
  // documentation or excluded tables fails with std::logic_error.
  throw std::logic_error(fmt::format("La regla {} no tiene documentación declarada.", codigo));
}

// Value of an environment variable, or `omision` when unset or empty.
std::string _variable_o(const char* nombre, std::string_view omision) {
  const char* valor = std::getenv(nombre);
  // A variable set to an empty string counts as unset, so clearing it restores the default rather
  // than blanking the credit.
  return (valor && *valor) ? std::string(valor) : std::string(omision);
}

// True when `texto` is given and not blank.
bool _dado(const std::optional<std::string>& texto) { return texto && !recortar(*texto).empty(); }

// The merged catalogue by code; a code listed twice keeps its first position and its last texts.
MapaOrdenado<EntradaCatalogo> _catalogo_por_codigo(const ReglasSistema& declaradas) {
  MapaOrdenado<EntradaCatalogo> indice;
  for (EntradaCatalogo& entrada : obtener_catalogo_validaciones(declaradas)) {
    // The code is copied first because `fijar` takes its record by value: moving `entrada` into
    // that parameter would empty `entrada.regla` before `fijar` reads the code through its
    // reference.
    const std::string codigo = entrada.regla;
    indice.fijar(codigo, std::move(entrada));
  }
  return indice;
}

std::vector<Valor> _fila_texto(std::initializer_list<std::string_view> textos) {
  // Every cell becomes a text Valor, which keeps the excluded-validations table all text.
  std::vector<Valor> fila;
  fila.reserve(textos.size());
  for (std::string_view t : textos) fila.emplace_back(std::string(t));
  return fila;
}

// A cell of a coverage row as text: a text cell as it stands, any other value
// as its plain text, empty when the column is absent.
std::string _texto_celda(const std::vector<Valor>& fila, int columna) {
  // A negative or out-of-range column yields empty text, so a coverage table lacking a column
  // still converts.
  if (columna < 0 || static_cast<size_t>(columna) >= fila.size()) return {};
  const Valor& v = fila[static_cast<size_t>(columna)];
  if (const auto* texto = std::get_if<std::string>(&v)) return *texto;
  return texto_valor(v);
}

// A record count as a whole number: decimals cut toward zero, text read as a
// whole number, anything unreadable or absent as 0.
int64_t _entero_celda(const std::vector<Valor>& fila, int columna) {
  if (columna < 0 || static_cast<size_t>(columna) >= fila.size()) return 0;
  const Valor& v = fila[static_cast<size_t>(columna)];
  if (const auto* entero = std::get_if<int64_t>(&v)) return *entero;
  // A double is truncated toward zero, so 12.9 gives 12 and -3.7 gives -3; NaN and infinities give
  // 0.
  if (const auto* decimal = std::get_if<double>(&v)) {
    if (!std::isfinite(*decimal)) return 0;
    // Values at or beyond about ±9.2e18 are clamped to the int64 limits, because casting a double
    // outside that range is undefined.
    if (std::fabs(*decimal) >= 9.2e18)
      return *decimal > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(*decimal));
  }
  // Text that a_entero cannot read, and any other kind of value, counts as 0 records.
  if (const auto* texto = std::get_if<std::string>(&v)) return a_entero(*texto).value_or(0);
  return 0;
}

// Archivo, Descripción and Tipo of an informative row, by the first case that applies.
struct DatosInformativos {
  std::string archivo;
  std::string descripcion;
  std::string tipo;
};

// The checks run in order: the LIMITACION_, CONFIG_ and AUTOR cases win over the catalogue, and a
// catalogue entry wins over the generic ISC case, so a catalogued ISC_ code keeps its own file,
// wording and type.
DatosInformativos _datos_informativos(std::string_view codigo, const MapaOrdenado<EntradaCatalogo>& catalogo) {
  if (codigo.starts_with("LIMITACION_"))
    return {"General", "Limitación conocida del alcance del validador.", "Limitación"};
  if (codigo.starts_with("CONFIG_"))
    return {"Configuración", "Configuración utilizada durante la validación.", "Configuración"};
  if (codigo == CODIGO_AUTOR) return {"General", "Información del autor y contacto.", "Información"};
  if (const EntradaCatalogo* entrada = catalogo.buscar(codigo))
    return {entrada->archivo, entrada->descripcion, entrada->tipo};
  // Only codes missing from the catalogue reach this point; a row such as "02.001.001-009" gets
  // the ISC_Saldos defaults here.
  if (codigo.starts_with("02.") || codigo.starts_with("ISC_"))
    return {"ISC_Saldos", "Criterio informativo relacionado con la cobertura ISC.", "Criterio"};
  return {"General", "Criterio complementario del validador.", "Criterio"};
}

}  // namespace

// The environment is read on every call, so a change to the variable takes effect on the next
// table or footer built.
std::string pie_autor_vigente() { return _variable_o(VARIABLE_TEXTO_AUTOR, PIE_AUTOR); }

std::string sitio_web_vigente() { return _variable_o(VARIABLE_WEB_AUTOR, SITIO_WEB); }

std::vector<EntradaCatalogo> obtener_catalogo_validaciones(const ReglasSistema& declaradas) {
  std::vector<EntradaCatalogo> catalogo;
  // Only declarations with a non-empty description enter the catalogue as Personalizada; the
  // others are left out entirely.
  const auto propias = [&](const ReglasDeclaradas& reglas) {
    for (const Regla* r : reglas)
      if (!r->descripcion.empty())
        catalogo.push_back({std::string(r->archivo_catalogo), std::string(r->codigo), std::string(r->descripcion),
                            std::string(TIPO_PERSONALIZADA)});
  };
  // Entries are gathered as official ICC, own ICC, official ISC and own ISC before sorting, and a
  // failure reading either rule file propagates.
  for (const auto& [codigo, regla] : cargar_reglas_icc())
    catalogo.push_back({regla.archivo, regla.codigo, regla.descripcion, std::string(TIPO_OFICIAL)});
  propias(declaradas.icc);
  for (const auto& [codigo, regla] : cargar_reglas_isc())
    catalogo.push_back({regla.archivo, regla.regla, regla.descripcion, std::string(TIPO_OFICIAL)});
  propias(declaradas.isc);

  // Fold each key once, then sort positions stably on the folded keys.
  struct Clave {
    std::string archivo;
    std::string regla;
    size_t posicion;
  };
  std::vector<Clave> claves;
  claves.reserve(catalogo.size());
  for (size_t i = 0; i < catalogo.size(); ++i)
    claves.push_back({plegar_mayusculas(catalogo[i].archivo), plegar_mayusculas(catalogo[i].regla), i});
  // Stable ordering means entries whose folded file and code are equal, such as "ICC_Credito" and
  // "icc_credito", keep the gathering order, so an official entry stays ahead of an own one with
  // the same key.
  std::stable_sort(claves.begin(), claves.end(), [](const Clave& a, const Clave& b) {
    if (a.archivo != b.archivo) return a.archivo < b.archivo;
    return a.regla < b.regla;
  });
  std::vector<EntradaCatalogo> ordenado;
  ordenado.reserve(catalogo.size());
  // Each entry is moved out by its original position, which leaves `catalogo` hollow but unused
  // afterwards.
  for (const Clave& clave : claves) ordenado.push_back(std::move(catalogo[clave.posicion]));
  return ordenado;
}

TablaValores crear_dataframe_validaciones_excluidas(
    const std::string& ruta_periodo_anterior, bool tiene_credito_actual, bool tiene_obligacion_actual,
    const std::optional<std::set<std::string>>& validaciones_configuracion,
    const std::optional<std::string>& ruta_isc_actual, const std::optional<std::string>& ruta_isc_anterior,
    const ReglasSistema& declaradas) {
  TablaValores tabla;
  tabla.columnas = COLUMNAS_VALIDACIONES_EXCLUIDAS;

  // A path that is empty after cleaning counts as no previous-period folder having been chosen.
  const std::string ruta_anterior(limpiar_texto(std::string_view(ruta_periodo_anterior)));
  std::error_code ec;
  // The error_code overload turns an unreadable or inaccessible path into "not a folder" instead
  // of throwing.
  const bool carpeta_valida = !ruta_anterior.empty() && fs::is_directory(fs::path(ruta_anterior), ec);
  std::set<std::string> claves_encontradas;
  if (carpeta_valida) {
    // An empty result from buscar_archivo_icc means the file was not found, so only the keys
    // actually found make their comparisons runnable.
    for (std::string_view clave : {"icc_credito", "icc_obligacion"})
      if (!buscar_archivo_icc(ruta_anterior, clave).empty()) claves_encontradas.emplace(clave);
  }

  // Membership here is exact: a pattern ending in "*" is only listed below.
  std::set<std::string> desactivadas;
  if (validaciones_configuracion)
    for (const std::string& codigo : *validaciones_configuracion) {
      // Codes are trimmed, blank ones are dropped, and codes that differ only in surrounding
      // spaces collapse into one.
      const std::string_view limpio = recortar(codigo);
      if (!limpio.empty()) desactivadas.emplace(limpio);
    }
  const auto desactivada = [&](std::string_view codigo) { return desactivadas.count(std::string(codigo)) > 0; };

  for (const ValidacionPeriodoAnterior& v : VALIDACIONES_PERIODO_ANTERIOR) {
    // A disabled comparison is skipped here but still appears once below among the disabled codes,
    // with the config reason.
    if (desactivada(v.codigo)) continue;
    // Any key other than icc_credito uses the obligation flag; with only ICC_Credito loaded and
    // the previous folder lacking it, up to the nine credit comparisons are listed.
    const bool actual_cargado = v.clave_archivo == "icc_credito" ? tiene_credito_actual : tiene_obligacion_actual;
    // Nothing is listed when the current file was not loaded, since the comparison would not apply
    // anyway.
    if (!actual_cargado || claves_encontradas.count(std::string(v.clave_archivo))) continue;
    const std::string dependencia = std::string(v.archivo) + " del período anterior";
    std::string motivo;
    // The reason is chosen in order: no folder chosen, a path that is not a folder, or a valid
    // folder missing the file.
    if (ruta_anterior.empty())
      motivo = "No se seleccionó la carpeta del período anterior. La validación se omitió.";
    else if (!carpeta_valida)
      motivo = "La ruta del período anterior no es una carpeta válida. La validación se omitió.";
    else
      motivo = "No se encontró " + dependencia + " en la carpeta seleccionada. La validación se omitió.";
    tabla.filas.push_back(_fila_texto({v.archivo, v.codigo, v.descripcion, dependencia, motivo}));
  }

  // A REGLA_CONTINUIDAD_ISC or REGLA_CUADRE_ICC_ISC without a documented declaration throws
  // std::logic_error as soon as its row is due.
  const auto descripcion_isc = [&](std::string_view codigo) { return _declarada(declaradas, codigo).descripcion; };
  // The ISC continuity row is listed only when a current ISC_Saldos is given and no previous one
  // is, judged by non-blank paths.
  if (_dado(ruta_isc_actual) && !_dado(ruta_isc_anterior) && !desactivada(REGLA_CONTINUIDAD_ISC))
    tabla.filas.push_back(_fila_texto(
        {"ISC_Saldos", REGLA_CONTINUIDAD_ISC, descripcion_isc(REGLA_CONTINUIDAD_ISC), "ISC_Saldos del período anterior",
         "No se seleccionó ISC_Saldos del período anterior. La comparación de continuidad se omitió."}));
  if (_dado(ruta_isc_actual) && !desactivada(REGLA_CUADRE_ICC_ISC) &&
      (!tiene_credito_actual || !tiene_obligacion_actual)) {
    std::string faltantes;
    if (!tiene_credito_actual) faltantes = "ICC_Credito actual";
    // The missing files are joined with a comma; with both missing the cell reads "ICC_Credito
    // actual, ICC_Obligacion actual".
    if (!tiene_obligacion_actual) faltantes += std::string(faltantes.empty() ? "" : ", ") + "ICC_Obligacion actual";
    tabla.filas.push_back(
        _fila_texto({"ICC / ISC_Saldos", REGLA_CUADRE_ICC_ISC, descripcion_isc(REGLA_CUADRE_ICC_ISC), faltantes,
                     "El comparativo no pudo ejecutar todos sus conceptos por falta de los archivos indicados."}));
  }

  if (!desactivadas.empty()) {
    // The catalogue is built, and the rule files re-read, only when some code is disabled.
    const MapaOrdenado<EntradaCatalogo> catalogo = _catalogo_por_codigo(declaradas);
    // std::set order lists disabled codes in ascending byte order; a pattern ending in '*' is
    // looked up literally and usually lands as "No catalogada".
    for (const std::string& codigo : desactivadas) {
      const EntradaCatalogo* entrada = catalogo.buscar(codigo);
      tabla.filas.push_back(_fila_texto({entrada ? std::string_view(entrada->archivo) : "No catalogada", codigo,
                                         entrada ? std::string_view(entrada->descripcion)
                                                 : "Código conservado en config.json sin definición disponible.",
                                         "", "Validación desactivada en config.json."}));
    }
  }
  return tabla;
}

TablaValores crear_dataframe_documentacion_cobertura(const std::string& ruta_configuracion_provision,
                                                     const ReglasSistema& declaradas) {
  TablaValores tabla;
  tabla.columnas = {"Regla", "Criterio"};
  // Each row takes its note if it has one, else the declared criterion, with the settings path
  // appended to the CONFIG_PROVISION row.
  for (const CriterioDocumentado& c : CRITERIOS) {
    std::string criterio(c.nota.empty() ? _declarada(declaradas, c.codigo).criterio : c.nota);
    if (c.codigo == CODIGO_CONFIGURACION) criterio += ruta_configuracion_provision;
    tabla.filas.push_back({std::string(c.codigo), std::move(criterio)});
  }
  // The credit and web address are read from the environment when the table is built, not when the
  // program starts.
  tabla.filas.push_back({std::string(CODIGO_AUTOR), pie_autor_vigente() + " | Web: " + sitio_web_vigente()});
  return tabla;
}

TablaValores integrar_documentacion_en_cobertura(const TablaValores& cobertura,
                                                 const std::string& ruta_configuracion_provision,
                                                 const ReglasSistema& declaradas) {
  // Columns are found by name, so the coverage table may list them in any order or omit some.
  const int col_archivo = cobertura.indice_columna("Archivo");
  const int col_regla = cobertura.indice_columna("Regla");
  const int col_descripcion = cobertura.indice_columna("Descripción");
  const int col_estado = cobertura.indice_columna("Estado");
  const int col_registros = cobertura.indice_columna("Registros evaluados");
  const int col_motivo = cobertura.indice_columna("Motivo");

  // Position of Criterio in COLUMNAS_COBERTURA_DOCUMENTADA; filled below.
  constexpr size_t columna_criterio = 3;
  TablaValores tabla;
  tabla.columnas = COLUMNAS_COBERTURA_DOCUMENTADA;
  // Room for every coverage row, every CRITERIOS row and the author row, the most the result can
  // hold.
  tabla.filas.reserve(cobertura.filas.size() + std::size(CRITERIOS) + 1);
  std::map<std::string, std::vector<size_t>> filas_por_regla;
  for (const std::vector<Valor>& fila : cobertura.filas) {
    std::string regla = _texto_celda(fila, col_regla);
    // Positions are recorded before the push, and a code on several coverage rows keeps all of its
    // positions so each row gets the criterion.
    filas_por_regla[regla].push_back(tabla.filas.size());
    // Every coverage row is typed Oficial with an empty Criterio, and its record count is
    // normalised to a whole number by _entero_celda.
    tabla.filas.push_back({_texto_celda(fila, col_archivo), std::move(regla), _texto_celda(fila, col_descripcion),
                           std::string(), std::string(TIPO_OFICIAL), _texto_celda(fila, col_estado),
                           _entero_celda(fila, col_registros), _texto_celda(fila, col_motivo)});
  }

  const TablaValores documentacion = crear_dataframe_documentacion_cobertura(ruta_configuracion_provision, declaradas);
  const MapaOrdenado<EntradaCatalogo> catalogo = _catalogo_por_codigo(declaradas);
  std::vector<std::vector<Valor>> informativas;
  for (const std::vector<Valor>& doc : documentacion.filas) {
    // std::get on both cells relies on crear_dataframe_documentacion_cobertura building every cell
    // as text.
    const std::string& codigo = std::get<std::string>(doc[0]);
    const std::string& criterio = std::get<std::string>(doc[1]);
    // A documented code found in coverage only fills Criterio and adds no row of its own.
    if (auto it = filas_por_regla.find(codigo); it != filas_por_regla.end()) {
      for (size_t i : it->second) tabla.filas[i][columna_criterio] = criterio;
      continue;
    }
    // The remaining codes are held back and appended after all coverage rows, keeping
    // documentation order, as rows with 0 records that raise no findings.
    DatosInformativos datos = _datos_informativos(codigo, catalogo);
    informativas.push_back({std::move(datos.archivo), codigo, std::move(datos.descripcion), criterio,
                            std::move(datos.tipo), std::string("Informativa"), int64_t{0},
                            std::string("Fila documental; no genera inconsistencias.")});
  }
  for (auto& fila : informativas) tabla.filas.push_back(std::move(fila));
  return tabla;
}

}  // namespace zema
