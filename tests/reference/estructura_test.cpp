/*
 * Checks how ValidadorZEMA/estructura.json under the resources folder becomes a map from
 * lowercased file name to that file's field list. Text values are trimmed, and integer attributes
 * accept numbers, integral floats or digit text. Null, empty or missing attributes become 0. A
 * send-type code selects only text codes that equal it once trimmed. Documents of the wrong shape
 * throw an ErrorZema whose message names the file and the part at fault.
 */
#include "reference/estructura.h"

#include <gtest/gtest.h>

#include "comun/entorno_prueba.h"
#include "nucleo/error.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using prueba::EntornoTemporal;
using prueba::escribir;

// The fixture mixes padded codes and names, integers given as text or floats, null and missing
// attributes, and a second ICC_Persona differing only in case. A numeric code 1 must never be
// selected.
const char* const ESTRUCTURA = R"({
  "tipos_envio": [
    {"codigo": " 01 ", "archivos": [
      {"nombre": " ICC_Credito ", "campos": [
        {"nombre": "Saldo", "tipo_dato": " VARCHAR ", "longitud": "20", "precision": "", "acepta_nulo": true, "extra": 1},
        {"nombre": " Id_Credito ", "tipo_dato": "int", "longitud": 10},
        {"nombre": "monto", "tipo_dato": "numeric", "longitud": 18, "precision": 2, "acepta_nulo": 0},
        {"nombre": "Id_moneda", "tipo_dato": "texto", "longitud": 10.0, "precision": null, "acepta_nulo": "1"},
        {"tipo_dato": "date"}
      ]},
      {"nombre": "ICC_Persona", "campos": [{"nombre": "primera"}]},
      {"nombre": "icc_persona", "campos": [{"nombre": "segunda"}]},
      {"nombre": "ICC_Colocaciones", "campos": []}
    ]},
    {"codigo": 1, "archivos": [{"nombre": "ICC_Analista", "campos": [{"nombre": "id_analista"}]}]},
    {"codigo": "02", "archivos": [{"nombre": "ISC_Saldos", "campos": [{"nombre": "Saldo_inicial", "tipo_dato": "numeric"}]}]}
  ]
})";

// Keys in the map's iteration order; the expectations below list them alphabetically.
std::vector<std::string> claves(const MapaEspecificaciones& mapa) {
  std::vector<std::string> resultado;
  for (const auto& [clave, campos] : mapa) resultado.push_back(clave);
  return resultado;
}

TEST(Especificaciones, LoadsCanonicalFieldsPerFileKey) {
  EntornoTemporal entorno;
  // A leading byte order mark must not stop the document from loading.
  escribir(entorno.recursos / "ValidadorZEMA" / "estructura.json", std::string("\xEF\xBB\xBF") + ESTRUCTURA);

  const MapaEspecificaciones icc = cargar_especificaciones_archivos_icc();
  // Only the trimmed " 01 " entry is taken; ICC_Analista sits under the numeric code 1 and is left
  // out.
  EXPECT_EQ(claves(icc), (std::vector<std::string>{"icc_colocaciones", "icc_credito", "icc_persona"}));
  EXPECT_EQ(cargar_especificaciones_archivos("01").size(), icc.size());
  EXPECT_TRUE(icc.at("icc_colocaciones").empty());

  static const struct {
    const char* nombre;
    const char* tipo_dato;
    int64_t longitud, precision, acepta_nulo;
  } esperados[] = {
      {"saldo", "varchar", 20, 0, 1},
      {"Id_Credito", "int", 10, 0, 0},
      {"monto", "numeric", 18, 2, 0},
      {"id_moneda", "texto", 10, 0, 1},
      {"", "date", 0, 0, 0},
  };
  // Traced values: "20" gives 20, "" gives 0, true gives 1, "1" gives 1, 10.0 gives 10, and null
  // or missing gives 0. The nameless entry keeps an empty name. "Saldo" is lowercased, while "
  // Id_Credito " is only trimmed.
  const auto& credito = icc.at("icc_credito");
  ASSERT_EQ(credito.size(), std::size(esperados));
  for (size_t i = 0; i < credito.size(); ++i) {
    const auto& e = esperados[i];
    EXPECT_EQ(credito[i].nombre, e.nombre) << i;
    EXPECT_EQ(credito[i].tipo_dato, e.tipo_dato) << e.nombre;
    EXPECT_EQ(credito[i].longitud, e.longitud) << e.nombre;
    EXPECT_EQ(credito[i].precision, e.precision) << e.nombre;
    EXPECT_EQ(credito[i].acepta_nulo, e.acepta_nulo) << e.nombre;
  }
  // The later definition of the same file wins.
  ASSERT_EQ(icc.at("icc_persona").size(), 1u);
  EXPECT_EQ(icc.at("icc_persona")[0].nombre, "segunda");
}

// No code returns all types. Text codes match after trimming, and a code stored as the number 1 is
// never matched by "1".
TEST(Especificaciones, SelectionByTrimmedTextCode) {
  EntornoTemporal entorno;
  escribir(entorno.recursos / "ValidadorZEMA" / "estructura.json", ESTRUCTURA);
  static const struct {
    const char* nombre;
    std::optional<std::string> codigo;
    std::vector<std::string> claves;
  } casos[] = {
      {"todos", std::nullopt, {"icc_analista", "icc_colocaciones", "icc_credito", "icc_persona", "isc_saldos"}},
      {"02", "02", {"isc_saldos"}},
      {"un código numérico nunca se selecciona", "1", {}},
      {"inexistente", "03", {}},
  };
  for (const auto& caso : casos) EXPECT_EQ(claves(cargar_especificaciones_archivos(caso.codigo)), caso.claves) << caso.nombre;
  // Field names under other send types are normalised the same way.
  EXPECT_EQ(cargar_especificaciones_archivos("02").at("isc_saldos").at(0).nombre, "saldo_inicial");
}

// A missing document, or one without tipos_envio, gives an empty map rather than an error.
TEST(Especificaciones, MissingDocumentGivesAnEmptyMap) {
  EntornoTemporal entorno;
  // Only ValidadorZEMA/ is searched.
  escribir(entorno.recursos / "estructura.json", ESTRUCTURA);
  EXPECT_TRUE(cargar_especificaciones_archivos().empty());
  escribir(entorno.recursos / "ValidadorZEMA" / "estructura.json", "{}");
  EXPECT_TRUE(cargar_especificaciones_archivos().empty());
}

// Integer attributes reject fractions, booleans, objects and text such as "2a" or "-2". Shape
// errors say which list or element is wrong.
TEST(Especificaciones, UnusableDocumentsStopWithAMessageNamingTheFile) {
  // Builds a one-file document whose campos list holds the given text.
  const auto documento = [](const std::string& campo) {
    return R"({"tipos_envio": [{"codigo": "01", "archivos": [{"nombre": "ICC_Credito", "campos": [)" + campo + "]}]}]}";
  };
  static const struct {
    const char* nombre;
    std::string contenido;
    std::string mensaje;  // exact, or the start when it ends in "..."
  } casos[] = {
      {"JSON inválido", "{\"tipos_envio\": [", "El archivo ...", },
      {"campo que no es objeto", documento("\"monto\""),
       "Un elemento de \"campos\" de ICC_Credito en ValidadorZEMA/estructura.json no es un objeto."},
      {"longitud con fracción", documento(R"({"nombre": "monto", "longitud": 1.5})"),
       "Valor no entero en 'longitud' del campo monto de ICC_Credito en ValidadorZEMA/estructura.json."},
      {"precisión con letras", documento(R"({"nombre": "Saldo", "precision": "2a"})"),
       "Valor no entero en 'precision' del campo saldo de ICC_Credito en ValidadorZEMA/estructura.json."},
      {"precisión negativa en texto", documento(R"({"nombre": "monto", "precision": "-2"})"),
       "Valor no entero en 'precision' del campo monto de ICC_Credito en ValidadorZEMA/estructura.json."},
      {"nulo como objeto", documento(R"({"nombre": "monto", "acepta_nulo": {}})"),
       "Valor no entero en 'acepta_nulo' del campo monto de ICC_Credito en ValidadorZEMA/estructura.json."},
      {"longitud booleana", documento(R"({"nombre": "monto", "longitud": true})"),
       "Valor no entero en 'longitud' del campo monto de ICC_Credito en ValidadorZEMA/estructura.json."},
      {"campos no es lista", documento("").replace(documento("").find("[]"), 2, "{}"),
       "\"campos\" de ICC_Credito en ValidadorZEMA/estructura.json debe ser una lista."},
      {"tipos_envio no es lista", R"({"tipos_envio": {"codigo": "01"}})",
       "El archivo ValidadorZEMA/estructura.json no tiene la forma esperada: \"tipos_envio\" del documento debe ser "
       "una lista."},
      {"archivo que no es objeto", R"({"tipos_envio": [{"codigo": "01", "archivos": ["ICC_Credito"]}]})",
       "El archivo ValidadorZEMA/estructura.json no tiene la forma esperada: cada elemento de \"archivos\" de un tipo "
       "de envío debe ser un objeto."},
      {"documento que no es objeto", "[]",
       "El archivo ValidadorZEMA/estructura.json no tiene la forma esperada: debe contener un objeto JSON."},
  };
  for (const auto& caso : casos) {
    EntornoTemporal entorno;
    escribir(entorno.recursos / "ValidadorZEMA" / "estructura.json", caso.contenido);
    std::string mensaje;
    try {
      cargar_especificaciones_archivos();
    } catch (const ErrorZema& e) {
      mensaje = e.what();
    }
    // A message ending in "..." is matched as a prefix, and the actual message must also mention
    // estructura.json.
    if (caso.mensaje.ends_with("...")) {
      EXPECT_EQ(mensaje.rfind(caso.mensaje.substr(0, caso.mensaje.size() - 3), 0), 0u) << caso.nombre << ": " << mensaje;
      EXPECT_NE(mensaje.find("estructura.json"), std::string::npos) << caso.nombre << ": " << mensaje;
    } else {
      EXPECT_EQ(mensaje, caso.mensaje) << caso.nombre;
    }
  }
}

}  // namespace
}  // namespace zema
