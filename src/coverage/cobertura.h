#pragma once
// Official ICC rule catalogue (ValidadorZEMA/reglas_icc.json), the coverage
// tracker of one run, and the table of the system's own ICC validations.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/codificacion.h"
#include "nucleo/tabla.h"

namespace zema {

// A map from code to record that iterates in insertion order. Setting a code
// again keeps its first position and takes the new record.
template <typename R>
class MapaOrdenado {
public:
  using Entrada = std::pair<std::string, R>;

  // Inserts `valor` under `codigo`, or replaces the record in place.
  void fijar(const std::string& codigo, R valor) {
    auto it = indice_.find(codigo);
    if (it != indice_.end()) {
      entradas_[it->second].second = std::move(valor);
      return;
    }
    indice_.emplace(codigo, entradas_.size());
    entradas_.emplace_back(codigo, std::move(valor));
  }
  // The record of `codigo`, or nullptr.
  const R* buscar(std::string_view codigo) const {
    auto it = indice_.find(codigo);
    return it == indice_.end() ? nullptr : &entradas_[it->second].second;
  }
  // True when `codigo` is in the map.
  bool contiene(std::string_view codigo) const { return indice_.find(codigo) != indice_.end(); }
  // Number of distinct codes.
  size_t size() const { return entradas_.size(); }
  // True when the map holds no code.
  bool empty() const { return entradas_.empty(); }
  // Entries (code, record) in insertion order.
  typename std::vector<Entrada>::const_iterator begin() const { return entradas_.begin(); }
  // End of the entries.
  typename std::vector<Entrada>::const_iterator end() const { return entradas_.end(); }

private:
  std::vector<Entrada> entradas_;
  std::map<std::string, size_t, std::less<>> indice_;
};

// One official ICC rule: code, file label and wording.
struct ReglaICC {
  std::string codigo;
  std::string archivo;
  std::string descripcion;
  bool operator==(const ReglaICC&) const = default;
};

// Official ICC rules by code, in catalogue order.
using MapaReglasICC = MapaOrdenado<ReglaICC>;

// Number of official rules the catalogue must hold.
inline constexpr size_t CANTIDAD_REGLAS_ICC = 272;

// Reads ValidadorZEMA/reglas_icc.json anew (executable's directory first, then
// the resource directory). Throws ErrorZema when missing, malformed, or when it
// does not hold exactly 272 distinct codes.
MapaReglasICC cargar_reglas_icc();

// Coverage states and the reasons the tracker writes itself.
inline constexpr std::string_view ESTADO_NO_EVALUADA = "No evaluada";
inline constexpr std::string_view ESTADO_VALIDADA = "Validada";
inline constexpr std::string_view ESTADO_PARCIAL = "Parcial";
inline constexpr std::string_view ESTADO_EXCLUIDA = "Excluida";
inline constexpr std::string_view MOTIVO_NO_EJECUTADA = "La regla todavía no fue ejecutada.";
inline constexpr std::string_view MOTIVO_EXCLUIDA = "Validación desactivada en config.json.";

// Columns of a coverage table, in order.
inline const std::vector<std::string> COLUMNAS_COBERTURA = {
    "Archivo", "Regla", "Descripción", "Estado", "Registros evaluados", "Motivo"};

// Coverage of one rule in a run.
struct EntradaCobertura {
  std::string estado;
  int64_t registros_evaluados = 0;
  std::string motivo;
  bool operator==(const EntradaCobertura&) const = default;
};

// Coverage of every official ICC rule during one run. Every mark on a code
// outside the catalogue throws ErrorZema; the last mark of a code wins.
class SeguimientoCobertura {
public:
  // Starts every rule "No evaluada"; an empty map loads the catalogue with cargar_reglas_icc.
  explicit SeguimientoCobertura(MapaReglasICC reglas = {});

  // The rule catalogue the tracker covers.
  const MapaReglasICC& reglas() const { return reglas_; }
  // The current entry of `codigo` (throws ErrorZema for an unknown code).
  const EntradaCobertura& entrada(std::string_view codigo) const;

  // "Validada" with `registros` (cut toward zero, at least 0) and `motivo`.
  void marcar_evaluada(std::string_view codigo, double registros, std::string_view motivo = "");
  // "Parcial" with `registros` and the reason why only part was checked.
  void marcar_parcial(std::string_view codigo, double registros, std::string_view motivo);
  // "No evaluada" with 0 records and the reason.
  void marcar_no_evaluable(std::string_view codigo, std::string_view motivo);
  // "Excluida" with 0 records: the user disabled the rule.
  void marcar_excluida(std::string_view codigo);
  // Marks every still-untouched rule of the file label `archivo` as not evaluable
  // because the file was not selected; rules already marked keep their mark.
  void marcar_archivo_no_seleccionado(std::string_view archivo);

  // One row per rule in catalogue order, with the columns COLUMNAS_COBERTURA.
  TablaValores a_dataframe() const;

private:
  void _marcar(std::string_view codigo, std::string_view estado, double registros, std::string_view motivo);

  MapaReglasICC reglas_;
  std::map<std::string, EntradaCobertura, std::less<>> entradas_;
};

// One validation of the system's own: code, the file label shown for it, description.
struct ValidacionPersonalizada {
  std::string_view codigo;
  std::string_view archivo;
  std::string_view descripcion;
};

// The system's own ICC validations, in the order they are listed to the user.
inline constexpr std::array<ValidacionPersonalizada, 51> VALIDACIONES_PERSONALIZADAS = {{
    {"ESTRUCTURA_ARCHIVO", "Estructura", "El archivo debe contener registros."},
    {"ESTRUCTURA_COLUMNAS", "Estructura", "Las columnas deben respetar el orden definido en estructura.json."},
    {"ESTRUCTURA_FALTANTES", "Estructura", "El archivo debe contener todas las columnas requeridas."},
    {"ESTRUCTURA_EXTRAS", "Estructura", "El archivo no debe incluir columnas adicionales."},
    {"ESTRUCTURA_CANTIDAD_CAMPOS", "Estructura", "Cada registro debe contener la cantidad esperada de campos."},
    {"ESTRUCTURA_CAMPO_REQUERIDO", "Estructura", "Los campos obligatorios no pueden estar vacíos."},
    {"ESTRUCTURA_TIPO_DATO", "Estructura", "Los valores deben cumplir el tipo, longitud y precisión definidos."},
    {"ESTRUCTURA_VARCHAR_COMILLAS", "Estructura", "Los campos varchar de TXT y CSV deben estar entre comillas dobles."},
    {REGLA_CODIFICACION_ARCHIVO, "Estructura",
     "Los archivos TXT y CSV deben estar en UTF-8; otra codificación se convierte y se informa."},
    {"ESTRUCTURA_CONFIG", "Estructura", "Cada archivo ICC debe tener una definición en estructura.json."},
    {"CATALOGO_*", "Estructura", "Los controles genéricos de catálogo deben encontrar códigos válidos."},
    {"VALOR_NULO_TEXTO", "ICC_Credito", "Los marcadores no admitidos deben sustituirse por un campo vacío."},
    {"VALOR_NEGATIVO", "ICC_Credito", "Los montos que representan saldos no pueden ser negativos."},
    {"CLASIFICACION_DIAS", "ICC_Credito", "La clasificación debe cubrir el riesgo mínimo por mora y contagio."},
    {"PROVISION_MINIMA", "ICC_Credito", "La provisión debe alcanzar el mínimo calculado."},
    {"CANCELADO_DIAS_MORA", "ICC_Credito", "Los créditos cancelados reportan los días de mora en cero."},
    {"CANCELADO_DATOS_CONTRACTUALES", "ICC_Credito", "Los créditos cancelados conservan sus datos contractuales."},
    {"CANCELADO_PERIODO_ANTERIOR", "ICC_Credito", "Un crédito cancelado anteriormente no debe volver a reportarse."},
    {"DESINCORPORADO_SALDO", "ICC_Credito", "Los créditos desincorporados deben reportar saldo cero."},
    {"DESINCORPORADO_TRAMOS", "ICC_Credito", "Los desincorporados no saneados deben cerrar intereses y tramos."},
    {"PRORROGA_VALORES", "ICC_Credito", "Los créditos prorrogados deben informar cantidad y plazo."},
    {"PRORROGA_FECHA", "ICC_Credito", "La fecha de prórroga debe ser coherente con el crédito y el corte."},
    {"CREDITO_GRUPAL_AGRUPACION", "ICC_Credito", "Los créditos grupales deben reportarse como microcréditos."},
    {"FORMATO_CREDITO_ANTERIOR", "ICC_Credito", "Los identificadores de créditos anteriores deben separarse por comas."},
    {"CREDITO_ANTERIOR_MISMO", "ICC_Credito", "El crédito no puede identificarse a sí mismo como crédito anterior."},
    {"CREDITO_ANTERIOR_NO_CANCELADO", "ICC_Credito",
     "Los créditos de origen deben aparecer cancelados en el período actual."},
    {"RENEGOCIADO_ID_REUTILIZADO", "ICC_Credito", "Una renegociación nueva debe utilizar un identificador nuevo."},
    {"ORIGEN_NOVACION_REFINANCIADO", "ICC_Credito",
     "La novación o refinanciación debe informar sus créditos de origen."},
    {"OBSERVACION_NOVACION_REFINANCIADO", "ICC_Credito", "La observación debe identificar la novación o refinanciación."},
    {"CREDITO_NO_REPORTADO", "ICC_Credito", "Un crédito activo anterior debe continuar o reportarse cancelado."},
    {"SANEADO_SALDO", "ICC_Credito", "Los créditos saneados deben tener saldo cero."},
    {"SANEADO_PROVISION", "ICC_Credito", "Los créditos saneados no deben registrar provisión."},
    {"SANEADO_INTERES_CORRIENTE", "ICC_Credito", "Los intereses saneados se reportan como intereses vencidos."},
    {"SANEADO_POR_VENCER", "ICC_Credito", "Los créditos saneados no reportan capital ni intereses por vencer."},
    {"SANEADO_BUCKET_VENCIDO", "ICC_Credito", "El principal saneado debe estar en el tramo vencido correspondiente."},
    {"SANEADO_MODALIDAD", "ICC_Credito", "El saneado conserva la modalidad que tenía dentro del activo."},
    {"SANEADO_FECHA_DESINCORPORACION", "ICC_Credito", "La fecha de desincorporación debe corresponder a la transición."},
    {"SANEADO_CONTINUIDAD", "ICC_Credito", "El saneado debe continuar reportándose durante el período de control."},
    {"SANEADO_CAMBIO_INVALIDO", "ICC_Credito", "Un saneado anterior debe permanecer saneado hasta su cancelación."},
    {"FECHA_NACIMIENTO_EDAD_MINIMA", "ICC_Persona", "La persona natural debe cumplir la edad mínima configurada."},
    {"CREDITO_PERSONA", "Cruces ICC", "Las personas con créditos deben estar relacionadas en ICC_Credito_Persona."},
    {"MONEDA_NO_COINCIDE", "Cruces ICC", "La moneda debe coincidir entre crédito y crédito por persona."},
    {"DOCUMENTO_NO_COINCIDE", "Cruces ICC", "El tipo de documento debe coincidir entre persona y relación."},
    {"ID_LINEA_SIN_LINEA", "Cruces ICC", "Un crédito sin línea debe dejar vacío id_linea."},
    {"OBLIGACION_CANCELADA_SIN_PAGO", "ICC_Obligacion", "Una obligación cancelada debe incluir el pago del período."},
    {"OBLIGACION_CANCELADA_PERIODO_ANTERIOR", "ICC_Obligacion",
     "Una obligación cancelada anteriormente no debe volver a reportarse."},
    {"OBLIGACION_NO_REPORTADA", "ICC_Obligacion", "Una obligación con saldo anterior debe continuar o cerrar en cero."},
    {"TRX_FUERA_PERIODO", "ICC_Trx_Obligaciones", "Las transacciones deben pertenecer al mes de la fecha de corte."},
    {"TRX_MONEDA_OBLIGACION", "ICC_Trx_Obligaciones", "La moneda de la transacción debe coincidir con la obligación."},
    {"TRX_ORIGEN_FONDO", "ICC_Trx_Obligaciones", "El origen de fondos debe ser coherente con la transacción."},
    {"FORMATO_CREDITOS_ADJUDICACION", "ICC_Adjudicaciones",
     "Los créditos asociados a una adjudicación se separan por comas."},
}};

}  // namespace zema
