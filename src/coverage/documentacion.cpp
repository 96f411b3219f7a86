#include "coverage/documentacion.h"

#include <algorithm>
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

// One row of the fixed documentation table: code and criterion.
struct CriterioDocumentado {
  std::string_view codigo;
  std::string_view criterio;
};

constexpr std::string_view CODIGO_CONFIGURACION = "CONFIG_PROVISION";
constexpr std::string_view CODIGO_AUTOR = "AUTOR";

// Documentation rows before the author's credit. The criterion of CONFIG_PROVISION
// is completed with the path of the settings file in use.
constexpr CriterioDocumentado CRITERIOS[] = {
    {"01.001.004", "El código de Municipio del crédito debe existir como nivel Municipio en el Catálogo de Municipios"},
    {"01.001.018", "Moneda nacional sin mantenimiento de valor debe reportar tipo_cambio_oficial igual a 0"},
    {"01.001.023", "Moneda extranjera o con MV debe tener tipo_cambio>0"},
    {"01.001.065", "Días de mora >0 requiere monto en mora >0 (salvo contingente, cancelado o desincorporado)"},
    {"01.001.067", "Crédito personal con cuenta contable incorrecta"},
    {"01.001.070", "Crédito de Consumo solo puede reflejar modalidad de préstamo Personal"},
    {"01.001.049", "Créditos personales/hipotecarios/CDE D/E no deben registrar intereses (salvo saneados)"},
    {"01.001.075", "Microcréditos D/E no deben registrar intereses (salvo saneados)"},
    {"01.003.004",
     "El código de Municipios registrado para la Persona debe existir como nivel Municipio en el Catálogo de "
     "Municipios"},
    {"01.003.009", "El nombre del deudor en Persona solo debe contener caracteres permitidos"},
    {"01.003.012", "La cédula de identidad registrada en Persona debe tener formato, fecha y letra válidos"},
    {"01.003.018", "La cédula de residencia registrada en Persona debe tener longitud entre 9 y 12"},
    {"01.004.011",
     "La cédula de identidad registrada en Créditos por Persona debe tener formato, fecha y letra válidos"},
    {"01.004.012", "La cédula de residencia registrada en Créditos por Persona debe tener longitud entre 9 y 12"},
    {"PROVISION",
     "Base = saldo + intereses provisionables; usa clasificación contagiada por persona cuando existe "
     "ICC_Credito_Persona"},
    {"CONFIG_PROVISION", "Porcentajes cargados al abrir la aplicación desde: "},
    {"CLASIFICACION_DIAS",
     "Clas Esperada se calcula por días de mora principal y agrupación; la clasificación reportada debe cubrir al "
     "menos ese riesgo y el contagio. Para saneados se espera E según la sección 8.5(k)"},
    {"FECHA_ESTADO_CORTE", "fecha_estado no debe ser posterior a la fecha de corte"},
    {"FECHA_ESTADO_CANCELADO",
     "Créditos cancelados deben tener fecha_estado en el mismo mes y año de la fecha de corte"},
    {"CANCELADO_DIAS_MORA", "Créditos cancelados deben tener dias_mora_principal y dias_mora_interes en cero"},
    {"01.001.052", "Créditos cancelados reportan saldo, provisión, interés corriente e interés vencido en cero"},
    {"CANCELADO_DATOS_CONTRACTUALES",
     "Créditos cancelados conservan los datos contractuales estables del periodo anterior"},
    {"CANCELADO_PERIODO_ANTERIOR", "Un crédito cancelado en el periodo anterior no se reporta nuevamente"},
    {"CREDITO_NO_REPORTADO",
     "Un crédito activo del periodo anterior debe continuar o reportarse cancelado en el periodo actual"},
    {"DESINCORPORADO_SALDO", "Créditos Desincorporados o Adquiridos-Desincorporados reportan saldo igual a cero"},
    {"DESINCORPORADO_TRAMOS", "Créditos desincorporados no saneados reportan intereses y tramos de principal en cero"},
    {"PRORROGA_VALORES",
     "Créditos prorrogados reportan cantidad de prórrogas y plazo de última prórroga mayores que cero"},
    {"PRORROGA_FECHA", "La fecha de última prórroga no puede ser anterior al otorgamiento ni posterior al corte"},
    {"RENEGOCIADO_ID_REUTILIZADO",
     "Una reestructuración, novación o refinanciación originada en el período debe usar un nuevo id_credito"},
    {"CREDITO_GRUPAL_AGRUPACION", "Grupo solidario y asociación comunal deben reportarse como microcréditos"},
    {"01.001.115",
     "id_credito_grupo se deja vacío para metodología individual y debe contener un identificador válido para "
     "metodología grupal"},
    {"SANEADO_SALDO", "Créditos saneados deben tener saldo igual a cero"},
    {"SANEADO_PROVISION", "Créditos saneados no deben registrar saldo de provisión"},
    {"SANEADO_INTERES_CORRIENTE",
     "Los intereses de créditos saneados se reportan en interes_vencidos, no en interes_corriente"},
    {"SANEADO_POR_VENCER", "Créditos saneados no deben reportar capital ni intereses por vencerse"},
    {"SANEADO_BUCKET_VENCIDO", "Créditos saneados deben reportar principal vencido en el tramo correspondiente"},
    {"SANEADO_CONTINUIDAD",
     "Un saneado del periodo anterior continúa reportándose durante su periodo mínimo de control o hasta cancelarse"},
    {"SANEADO_MODALIDAD", "Un crédito saneado conserva la modalidad que registraba antes de salir del balance"},
    {"SANEADO_FECHA_DESINCORPORACION",
     "Cuando un crédito pasa a saneado, fecha_estado debe corresponder al mes de la desincorporación"},
    {"01.001.064", "La línea y la moneda de línea del crédito deben coincidir con ICC_Linea_Credito"},
    {"CREDITO_ANTERIOR_NO_CANCELADO",
     "Solo los créditos originados en el periodo exigen que sus créditos de origen aparezcan cancelados en la carga "
     "actual"},
    {"OBLIGACION_CANCELADA_SIN_PAGO", "Una obligación con saldo cero debe incluir el pago de cancelación del mes"},
    {"01.006.022",
     "id_tipo_persona de ICC_Obligacion se valida contra id_tipo_persona_juridica, según la estructura del archivo"},
    {"01.006.023", "La ecuación de saldo mensual requiere ICC_Obligacion anterior e ICC_Trx_Obligaciones actual"},
    {"OBLIGACION_NO_REPORTADA",
     "Una obligación con saldo en el periodo anterior debe continuar o reportarse con saldo cero en el periodo actual"},
    {"PERIODO_ANTERIOR",
     "Si no se selecciona la carpeta anterior, las comparaciones mensuales se omiten y se enumeran en "
     "Validaciones_Excluidas"},
    {"TRX_FUERA_PERIODO", "Las transacciones de obligaciones deben pertenecer al mes de la fecha de corte"},
    {"FORMATO_CREDITOS_ADJUDICACION",
     "Los identificadores de créditos asociados a un bien adjudicado se separan por comas"},
    {"ESTRUCTURA_VARCHAR_COMILLAS", "Campos varchar en TXT/CSV deben venir entre comillas dobles"},
    {REGLA_CODIFICACION_ARCHIVO,
     "TXT/CSV se leen en UTF-8 (con o sin BOM); UTF-16 con BOM y Windows-1252 sin caracteres UTF-8 se convierten sin "
     "perder letras y se informan; en UTF-8 con bytes rotos se descartan esos bytes y se informa cuántos"},
    {"CATALOGOS", "Se validan códigos de catálogos contra ValidadorZEMA/catalogos.json"},
    {"CUENTA_AGRUPACION_SITUACION", "Moneda nacional: cuenta contable exacta segun agrupacion y situacion del credito"},
    {"CUENTA_SANEADO_ANIO",
     "Moneda nacional: cuenta 82040208 en 2016 y consecutiva segun el anio de fecha_estado del credito saneado"},
    {"01.001.022", "Crédito saneado y Desincorporado debe reportar mto_saneado mayor a cero"},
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
    {"ISC_SALDO_INICIAL_ANTERIOR",
     "El saldo_inicial actual se compara con el saldo final del ISC_Saldos anterior para la misma cuenta y moneda"},
    {"ISC_ECUACION_SALDO",
     "El saldo se concilia con saldo_inicial, débitos y créditos según la naturaleza deudora o acreedora de la cuenta "
     "MUC"},
    {"ISC_MONEDA_INTEGRADORA",
     "Saldo moneda 0 = moneda 1 + moneda 2 + moneda 3 multiplicada por el tipo de cambio oficial de corte"},
    {"CUADRE_ICC_ISC",
     "Comparativo de 14 conceptos entre ICC_Credito, ICC_Obligacion e ISC_Saldos moneda 0. Cartera y obligaciones ICC "
     "se convierten a córdobas; ISC moneda 0 se toma directamente sin conversión. En obligaciones con instituciones "
     "financieras, hasta un año suma principal vencido y tramos por vencer hasta 360 días; mayor a un año usa "
     "mto_por_vencer_mas_360. Diferencia = Datos Cartera - Datos Contables"},
};

// Value of an environment variable, or `omision` when unset or empty.
std::string _variable_o(const char* nombre, std::string_view omision) {
  const char* valor = std::getenv(nombre);
  return (valor && *valor) ? std::string(valor) : std::string(omision);
}

// True when `texto` is given and not blank.
bool _dado(const std::optional<std::string>& texto) { return texto && !recortar(*texto).empty(); }

// The merged catalogue by code; a code listed twice keeps its first position and its last texts.
MapaOrdenado<EntradaCatalogo> _catalogo_por_codigo() {
  MapaOrdenado<EntradaCatalogo> indice;
  for (EntradaCatalogo& entrada : obtener_catalogo_validaciones()) {
    const std::string codigo = entrada.regla;
    indice.fijar(codigo, std::move(entrada));
  }
  return indice;
}

std::vector<Valor> _fila_texto(std::initializer_list<std::string_view> textos) {
  std::vector<Valor> fila;
  fila.reserve(textos.size());
  for (std::string_view t : textos) fila.emplace_back(std::string(t));
  return fila;
}

// A cell of a coverage row as text: a text cell as it stands, any other value
// as its plain text, empty when the column is absent.
std::string _texto_celda(const std::vector<Valor>& fila, int columna) {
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
  if (const auto* decimal = std::get_if<double>(&v)) {
    if (!std::isfinite(*decimal)) return 0;
    if (std::fabs(*decimal) >= 9.2e18)
      return *decimal > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(*decimal));
  }
  if (const auto* texto = std::get_if<std::string>(&v)) return a_entero(*texto).value_or(0);
  return 0;
}

// Archivo, Descripción and Tipo of an informative row, by the first case that applies.
struct DatosInformativos {
  std::string archivo;
  std::string descripcion;
  std::string tipo;
};

DatosInformativos _datos_informativos(std::string_view codigo, const MapaOrdenado<EntradaCatalogo>& catalogo) {
  if (codigo.starts_with("LIMITACION_"))
    return {"General", "Limitación conocida del alcance del validador.", "Limitación"};
  if (codigo.starts_with("CONFIG_"))
    return {"Configuración", "Configuración utilizada durante la validación.", "Configuración"};
  if (codigo == CODIGO_AUTOR) return {"General", "Información del autor y contacto.", "Información"};
  if (const EntradaCatalogo* entrada = catalogo.buscar(codigo))
    return {entrada->archivo, entrada->descripcion, entrada->tipo};
  if (codigo.starts_with("02.") || codigo.starts_with("ISC_"))
    return {"ISC_Saldos", "Criterio informativo relacionado con la cobertura ISC.", "Criterio"};
  return {"General", "Criterio complementario del validador.", "Criterio"};
}

}  // namespace

std::string pie_autor_vigente() { return _variable_o(VARIABLE_TEXTO_AUTOR, PIE_AUTOR); }

std::string sitio_web_vigente() { return _variable_o(VARIABLE_WEB_AUTOR, SITIO_WEB); }

std::vector<EntradaCatalogo> obtener_catalogo_validaciones() {
  std::vector<EntradaCatalogo> catalogo;
  for (const auto& [codigo, regla] : cargar_reglas_icc())
    catalogo.push_back({regla.archivo, regla.codigo, regla.descripcion, std::string(TIPO_OFICIAL)});
  for (const ValidacionPersonalizada& v : VALIDACIONES_PERSONALIZADAS)
    catalogo.push_back(
        {std::string(v.archivo), std::string(v.codigo), std::string(v.descripcion), std::string(TIPO_PERSONALIZADA)});
  for (const auto& [codigo, regla] : cargar_reglas_isc())
    catalogo.push_back({regla.archivo, regla.regla, regla.descripcion, std::string(TIPO_OFICIAL)});
  for (const ValidacionPersonalizada& v : VALIDACIONES_ISC_PERSONALIZADAS)
    catalogo.push_back(
        {std::string(v.archivo), std::string(v.codigo), std::string(v.descripcion), std::string(TIPO_PERSONALIZADA)});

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
  std::stable_sort(claves.begin(), claves.end(), [](const Clave& a, const Clave& b) {
    if (a.archivo != b.archivo) return a.archivo < b.archivo;
    return a.regla < b.regla;
  });
  std::vector<EntradaCatalogo> ordenado;
  ordenado.reserve(catalogo.size());
  for (const Clave& clave : claves) ordenado.push_back(std::move(catalogo[clave.posicion]));
  return ordenado;
}

TablaValores crear_dataframe_validaciones_excluidas(
    const std::string& ruta_periodo_anterior, bool tiene_credito_actual, bool tiene_obligacion_actual,
    const std::optional<std::set<std::string>>& validaciones_configuracion,
    const std::optional<std::string>& ruta_isc_actual, const std::optional<std::string>& ruta_isc_anterior) {
  TablaValores tabla;
  tabla.columnas = COLUMNAS_VALIDACIONES_EXCLUIDAS;

  const std::string ruta_anterior(limpiar_texto(std::string_view(ruta_periodo_anterior)));
  std::error_code ec;
  const bool carpeta_valida = !ruta_anterior.empty() && fs::is_directory(fs::path(ruta_anterior), ec);
  std::set<std::string> claves_encontradas;
  if (carpeta_valida) {
    for (std::string_view clave : {"icc_credito", "icc_obligacion"})
      if (!buscar_archivo_icc(ruta_anterior, clave).empty()) claves_encontradas.emplace(clave);
  }

  // Membership here is exact: a pattern ending in "*" is only listed below.
  std::set<std::string> desactivadas;
  if (validaciones_configuracion)
    for (const std::string& codigo : *validaciones_configuracion) {
      const std::string_view limpio = recortar(codigo);
      if (!limpio.empty()) desactivadas.emplace(limpio);
    }
  const auto desactivada = [&](std::string_view codigo) { return desactivadas.count(std::string(codigo)) > 0; };

  for (const ValidacionPeriodoAnterior& v : VALIDACIONES_PERIODO_ANTERIOR) {
    if (desactivada(v.codigo)) continue;
    const bool actual_cargado = v.clave_archivo == "icc_credito" ? tiene_credito_actual : tiene_obligacion_actual;
    if (!actual_cargado || claves_encontradas.count(std::string(v.clave_archivo))) continue;
    const std::string dependencia = std::string(v.archivo) + " del período anterior";
    std::string motivo;
    if (ruta_anterior.empty())
      motivo = "No se seleccionó la carpeta del período anterior. La validación se omitió.";
    else if (!carpeta_valida)
      motivo = "La ruta del período anterior no es una carpeta válida. La validación se omitió.";
    else
      motivo = "No se encontró " + dependencia + " en la carpeta seleccionada. La validación se omitió.";
    tabla.filas.push_back(_fila_texto({v.archivo, v.codigo, v.descripcion, dependencia, motivo}));
  }

  const auto descripcion_isc = [](std::string_view codigo) {
    for (const ValidacionPersonalizada& v : VALIDACIONES_ISC_PERSONALIZADAS)
      if (v.codigo == codigo) return v.descripcion;
    return std::string_view();
  };
  if (_dado(ruta_isc_actual) && !_dado(ruta_isc_anterior) && !desactivada(REGLA_CONTINUIDAD_ISC))
    tabla.filas.push_back(_fila_texto(
        {"ISC_Saldos", REGLA_CONTINUIDAD_ISC, descripcion_isc(REGLA_CONTINUIDAD_ISC), "ISC_Saldos del período anterior",
         "No se seleccionó ISC_Saldos del período anterior. La comparación de continuidad se omitió."}));
  if (_dado(ruta_isc_actual) && !desactivada(REGLA_CUADRE_ICC_ISC) &&
      (!tiene_credito_actual || !tiene_obligacion_actual)) {
    std::string faltantes;
    if (!tiene_credito_actual) faltantes = "ICC_Credito actual";
    if (!tiene_obligacion_actual) faltantes += std::string(faltantes.empty() ? "" : ", ") + "ICC_Obligacion actual";
    tabla.filas.push_back(
        _fila_texto({"ICC / ISC_Saldos", REGLA_CUADRE_ICC_ISC, descripcion_isc(REGLA_CUADRE_ICC_ISC), faltantes,
                     "El comparativo no pudo ejecutar todos sus conceptos por falta de los archivos indicados."}));
  }

  if (!desactivadas.empty()) {
    const MapaOrdenado<EntradaCatalogo> catalogo = _catalogo_por_codigo();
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

TablaValores crear_dataframe_documentacion_cobertura(const std::string& ruta_configuracion_provision) {
  TablaValores tabla;
  tabla.columnas = {"Regla", "Criterio"};
  for (const CriterioDocumentado& c : CRITERIOS) {
    std::string criterio(c.criterio);
    if (c.codigo == CODIGO_CONFIGURACION) criterio += ruta_configuracion_provision;
    tabla.filas.push_back({std::string(c.codigo), std::move(criterio)});
  }
  tabla.filas.push_back({std::string(CODIGO_AUTOR), pie_autor_vigente() + " | Web: " + sitio_web_vigente()});
  return tabla;
}

TablaValores integrar_documentacion_en_cobertura(const TablaValores& cobertura,
                                                 const std::string& ruta_configuracion_provision) {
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
  tabla.filas.reserve(cobertura.filas.size() + std::size(CRITERIOS) + 1);
  std::map<std::string, std::vector<size_t>> filas_por_regla;
  for (const std::vector<Valor>& fila : cobertura.filas) {
    std::string regla = _texto_celda(fila, col_regla);
    filas_por_regla[regla].push_back(tabla.filas.size());
    tabla.filas.push_back({_texto_celda(fila, col_archivo), std::move(regla), _texto_celda(fila, col_descripcion),
                           std::string(), std::string(TIPO_OFICIAL), _texto_celda(fila, col_estado),
                           _entero_celda(fila, col_registros), _texto_celda(fila, col_motivo)});
  }

  const TablaValores documentacion = crear_dataframe_documentacion_cobertura(ruta_configuracion_provision);
  const MapaOrdenado<EntradaCatalogo> catalogo = _catalogo_por_codigo();
  std::vector<std::vector<Valor>> informativas;
  for (const std::vector<Valor>& doc : documentacion.filas) {
    const std::string& codigo = std::get<std::string>(doc[0]);
    const std::string& criterio = std::get<std::string>(doc[1]);
    if (auto it = filas_por_regla.find(codigo); it != filas_por_regla.end()) {
      for (size_t i : it->second) tabla.filas[i][columna_criterio] = criterio;
      continue;
    }
    DatosInformativos datos = _datos_informativos(codigo, catalogo);
    informativas.push_back({std::move(datos.archivo), codigo, std::move(datos.descripcion), criterio,
                            std::move(datos.tipo), std::string("Informativa"), int64_t{0},
                            std::string("Fila documental; no genera inconsistencias.")});
  }
  for (auto& fila : informativas) tabla.filas.push_back(std::move(fila));
  return tabla;
}

}  // namespace zema
