#pragma once
// The merged catalogue of every validation (official and own, ICC and ISC) and
// the two explanatory sheets built after a run: the validations that were not
// run, and the coverage table completed with the documented criteria.
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "coverage/cobertura.h"
#include "nucleo/regla.h"
#include "nucleo/tabla.h"

namespace zema {

// Author credit shown in the window footer and in the last documentation row.
// Deployment settings: these defaults can be replaced through the environment.
inline constexpr std::string_view PIE_AUTOR = "Desarrollado por Norvatek";
// Web address shown next to the credit (the link label).
inline constexpr std::string_view SITIO_WEB = "https://www.norvatek.com";
// Address the footer link opens.
inline constexpr std::string_view URL_SITIO_WEB = SITIO_WEB;
// Environment variables that replace the credit text and the web address.
inline constexpr const char* VARIABLE_TEXTO_AUTOR = "ZEMA_TEXTO_AUTOR";
inline constexpr const char* VARIABLE_WEB_AUTOR = "ZEMA_WEB_AUTOR";

// The credit text in use: ZEMA_TEXTO_AUTOR when set and not empty, else PIE_AUTOR.
std::string pie_autor_vigente();
// The web address in use (label and link): ZEMA_WEB_AUTOR when set and not empty, else SITIO_WEB.
std::string sitio_web_vigente();

// One comparison that needs the previous period's file.
struct ValidacionPeriodoAnterior {
  std::string_view clave_archivo;
  std::string_view archivo;
  std::string_view codigo;
  std::string_view descripcion;
};

// The comparisons listed as not run when the previous period's file is missing, in order.
inline constexpr std::array<ValidacionPeriodoAnterior, 13> VALIDACIONES_PERIODO_ANTERIOR = {{
    {"icc_credito", "ICC_Credito", "CREDITO_ANTERIOR_NO_CANCELADO",
     "Comprobar que los créditos de origen de una renegociación nueva aparezcan cancelados en el período actual."},
    {"icc_credito", "ICC_Credito", "RENEGOCIADO_ID_REUTILIZADO",
     "Comprobar que una reestructuración, novación o refinanciación originada en el período use un nuevo "
     "id_credito."},
    {"icc_credito", "ICC_Credito", "CANCELADO_DATOS_CONTRACTUALES",
     "Comparar los datos contractuales estables del crédito cancelado contra el cierre anterior."},
    {"icc_credito", "ICC_Credito", "CANCELADO_PERIODO_ANTERIOR",
     "Impedir que se vuelva a reportar un crédito cancelado en el período anterior."},
    {"icc_credito", "ICC_Credito", "CREDITO_NO_REPORTADO",
     "Comprobar que un crédito activo del cierre anterior continúe o se reporte cancelado."},
    {"icc_credito", "ICC_Credito", "SANEADO_MODALIDAD",
     "Comparar la modalidad del saneado con la registrada antes de salir del balance."},
    {"icc_credito", "ICC_Credito", "SANEADO_FECHA_DESINCORPORACION",
     "Detectar la transición a saneado y comprobar que fecha_estado corresponda al período de desincorporación."},
    {"icc_credito", "ICC_Credito", "SANEADO_CONTINUIDAD",
     "Comprobar la continuidad mínima de los créditos saneados del cierre anterior."},
    {"icc_credito", "ICC_Credito", "SANEADO_CAMBIO_INVALIDO",
     "Comprobar que un saneado anterior permanezca saneado hasta su cancelación."},
    {"icc_obligacion", "ICC_Obligacion", "01.006.023",
     "Comprobar que el saldo sea igual al saldo anterior más desembolsos menos pagos."},
    {"icc_obligacion", "ICC_Obligacion", "01.006.025",
     "Comparar el propietario de la obligación contra el período anterior."},
    {"icc_obligacion", "ICC_Obligacion", "OBLIGACION_CANCELADA_PERIODO_ANTERIOR",
     "Impedir que se vuelva a reportar una obligación ya cancelada en el período anterior."},
    {"icc_obligacion", "ICC_Obligacion", "OBLIGACION_NO_REPORTADA",
     "Comprobar que una obligación con saldo anterior continúe o se reporte con saldo cero."},
}};

// Kinds of validation in the merged catalogue.
inline constexpr std::string_view TIPO_OFICIAL = "Oficial";
inline constexpr std::string_view TIPO_PERSONALIZADA = "Personalizada";

// One validation of the merged catalogue.
struct EntradaCatalogo {
  std::string archivo;
  std::string regla;
  std::string descripcion;
  std::string tipo;  // TIPO_OFICIAL or TIPO_PERSONALIZADA
  bool operator==(const EntradaCatalogo&) const = default;
};

// Every validation: the official ICC rules (reglas_icc.json, read anew), the
// official ISC rules (cargar_reglas_isc) and every code of the system's own that
// `declaradas` describes, stably sorted by file label and then code, both
// compared after full case folding. Throws ErrorZema when a rule catalogue cannot be read.
std::vector<EntradaCatalogo> obtener_catalogo_validaciones(const ReglasSistema& declaradas);

// Columns of the excluded-validations table, in order.
inline const std::vector<std::string> COLUMNAS_VALIDACIONES_EXCLUIDAS = {"Archivo", "Regla", "Descripción",
                                                                         "Dependencia faltante", "Motivo"};

// The validations a run did not perform: previous-period comparisons whose
// previous file is missing, the ISC continuity and ICC-ISC comparison when
// their companion file is missing, then every disabled code (ascending) with
// its catalogue entry. All cells are text; the columns exist even with no rows.
TablaValores crear_dataframe_validaciones_excluidas(
    const std::string& ruta_periodo_anterior, bool tiene_credito_actual, bool tiene_obligacion_actual,
    const std::optional<std::set<std::string>>& validaciones_configuracion,
    const std::optional<std::string>& ruta_isc_actual, const std::optional<std::string>& ruta_isc_anterior,
    const ReglasSistema& declaradas);

// The fixed documentation table (columns Regla, Criterio; 68 rows): criteria of
// some rules, own checks, the settings file in use and the known limits, ending
// with the author's credit.
TablaValores crear_dataframe_documentacion_cobertura(const std::string& ruta_configuracion_provision,
                                                     const ReglasSistema& declaradas);

// Columns of the documented coverage table, in order.
inline const std::vector<std::string> COLUMNAS_COBERTURA_DOCUMENTADA = {
    "Archivo", "Regla", "Descripción", "Criterio", "Tipo", "Estado", "Registros evaluados", "Motivo"};

// The coverage table with the columns Criterio and Tipo ("Oficial") added: each
// documented code found among its rows fills their Criterio, every other one
// becomes an informative row appended in documentation order. Throws ErrorZema
// when a rule catalogue cannot be read.
TablaValores integrar_documentacion_en_cobertura(const TablaValores& cobertura,
                                                 const std::string& ruta_configuracion_provision,
                                                 const ReglasSistema& declaradas);

}  // namespace zema
