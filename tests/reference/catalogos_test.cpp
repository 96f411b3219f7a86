/*
 * Tests the catalogue readers of reference/catalogos. The JSON loaders find catalogos.json in the
 * resources folder, preferring the file directly there over the one in ValidadorZEMA. They turn it
 * into code sets per catalogue, code labels, and the valid municipality and department codes. An
 * absent file gives empty results, while a malformed one gives an ErrorZema naming the file.
 * extraer_codigos_manual takes municipality and activity codes from the manual's text lines, and
 * extraer_catalogos_desde_pdf gets those lines from a PDF, built here by pdf_de, with or without
 * the pdftotext tool.
 */
#include "reference/catalogos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "comun/entorno_prueba.h"
#include "nucleo/error.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using prueba::EntornoTemporal;
using prueba::escribir;
using Conjunto = std::set<std::string>;

// Only tipo_envio exactly 01 is read, so the 02 and " 01" entries add nothing. Municipality and
// activity codes are padded to eight digits after trimming and dropping .0, so 101 becomes
// 00000101 and " 5.0 " becomes 00000005, and empty or missing codes are left out there. Id_moneda
// is read as id_moneda, and the catalogue with no name is dropped.
const char* const CATALOGOS = R"({
  "catalogos_envios": [
    {"tipo_envio": "02", "catalogos": [{"catalogo": "id_moneda", "items": [{"identificador": "9", "valor": "Otro"}]}]},
    {"tipo_envio": " 01", "catalogos": [{"catalogo": "id_moneda", "items": [{"identificador": "8", "valor": "Otro"}]}]},
    {"tipo_envio": "01", "catalogos": [
      {"catalogo": "id_municipio", "items": [
        {"identificador": 101, "valor": "Managua", "nivel": "  MUNICIPIO "},
        {"identificador": "1", "valor": "Departamento de Managua", "nivel": "Departamento"},
        {"identificador": " 5.0 ", "valor": " \"Tipitapa\" ", "nivel": "municipio"},
        {"identificador": "", "valor": "sin código", "nivel": "Municipio"},
        {"identificador": "7", "valor": "Región", "nivel": "Región"}
      ]},
      {"catalogo": "Id_moneda", "items": [
        {"identificador": 1, "valor": "Córdoba"},
        {"identificador": 2, "valor": "Dólar"}
      ]},
      {"catalogo": "", "items": [{"identificador": "1", "valor": "sin nombre"}]},
      {"catalogo": "id_actividad_economica", "items": [{"identificador": "12345", "valor": "Cultivo"}, {"valor": "x"}]},
      {"catalogo": "id_genero", "items": [{"valor": "sin código"}, {"identificador": 2.0, "valor": ""}]}
    ]},
    {"tipo_envio": "01", "catalogos": [
      {"catalogo": "id_moneda", "items": [
        {"identificador": "2", "valor": "Dólar estadounidense"},
        {"identificador": "3", "valor": "Euro"}
      ]}
    ]}
  ]
})";

TEST(Catalogos, LoadsCodeSetsLabelsAndMunicipalityLevels) {
  EntornoTemporal entorno;
  // Fixed bytes placed before the opening brace must not stop the parse.
  escribir(entorno.recursos / "ValidadorZEMA" / "catalogos.json", std::string("\xEF\xBB\xBF") + CATALOGOS);

  const CatalogosLocales catalogos = cargar_catalogos_locales();
  const CatalogosLocales esperado = {
      {"id_municipio", {"00000101", "00000001", "00000005", "00000007"}},
      {"id_moneda", {"2", "3"}},  // the later catalogue of the same name replaces the earlier
      {"id_actividad_economica", {"00012345"}},
      {"id_genero", {"", "2"}},  // an item without a code gives the empty code
  };
  // A repeated catalogue's codes are replaced by the later one, while its labels are merged below:
  // id_moneda keeps 1 Córdoba from the first, takes 2 from the second and adds 3.
  EXPECT_EQ(catalogos, esperado);

  const EtiquetasCatalogos etiquetas = cargar_etiquetas_catalogos_locales();
  EXPECT_EQ(etiquetas.at("id_moneda"),
            (std::map<std::string, std::string>{{"1", "Córdoba"}, {"2", "Dólar estadounidense"}, {"3", "Euro"}}));
  // Label keys are the codes without padding, and label text is trimmed with its surrounding
  // double quotes removed.
  EXPECT_EQ(etiquetas.at("id_municipio").at("101"), "Managua");
  EXPECT_EQ(etiquetas.at("id_municipio").at("5"), "Tipitapa");
  EXPECT_EQ(etiquetas.at("id_municipio").count("00000101"), 0u);
  // id_genero has no label, because one item lacks a code and the other has an empty label.
  EXPECT_TRUE(etiquetas.at("id_genero").empty());
  EXPECT_EQ(etiquetas.count(""), 0u);

  // nivel is compared trimmed and regardless of case, so MUNICIPIO, municipio and Municipio all
  // count. Región counts as neither, and the item without a code is skipped.
  EXPECT_EQ(cargar_municipios_validos(), (Conjunto{"00000101", "00000005"}));
  EXPECT_EQ(cargar_departamentos_validos(), Conjunto{"00000001"});
}

TEST(Catalogos, FileBesideTheResourcesWinsOverTheOneInValidadorZEMA) {
  EntornoTemporal entorno;
  escribir(entorno.recursos / "ValidadorZEMA" / "catalogos.json", CATALOGOS);
  escribir(entorno.recursos / "catalogos.json",
           R"({"catalogos_envios": [{"tipo_envio": "01", "catalogos": [{"catalogo": "pep", "items": [{"identificador": "S"}]}]}]})");
  // The loader uses the file beside the resources alone and merges nothing from the other one.
  EXPECT_EQ(ruta_catalogos(), entorno.recursos / "catalogos.json");
  EXPECT_EQ(cargar_catalogos_locales(), (CatalogosLocales{{"pep", {"S"}}}));
}

TEST(Catalogos, MissingFileGivesEmptyResultsAndBadFilesStop) {
  {
    EntornoTemporal entorno;
    // With no catalogue file anywhere, the path is empty and every loader returns an empty result
    // instead of throwing.
    EXPECT_TRUE(ruta_catalogos().empty());
    EXPECT_TRUE(cargar_catalogos_locales().empty());
    EXPECT_TRUE(cargar_etiquetas_catalogos_locales().empty());
    EXPECT_TRUE(cargar_municipios_validos().empty());
    EXPECT_TRUE(cargar_departamentos_validos().empty());
  }
  // Each malformed file must make every loader in cargadores throw ErrorZema, with the file name
  // and the specific fault in the message.
  static const struct {
    const char* nombre;
    const char* contenido;
    const char* en_mensaje;
  } casos[] = {
      {"JSON inválido", "{\"catalogos_envios\": [", "no es un JSON válido"},
      {"no es objeto", "[1, 2]", "debe contener un objeto JSON"},
      {"envíos no es lista", R"({"catalogos_envios": {"tipo_envio": "01"}})", "\"catalogos_envios\" debe ser una lista"},
      {"catálogo no es objeto", R"({"catalogos_envios": [{"tipo_envio": "01", "catalogos": ["id_moneda"]}]})",
       "cada elemento de \"catalogos\" debe ser un objeto"},
      {"ítems no es lista",
       R"({"catalogos_envios": [{"tipo_envio": "01", "catalogos": [{"catalogo": "id_municipio", "items": 5}]}]})",
       "\"items\" debe ser una lista"},
  };
  const std::function<void()> cargadores[] = {
      [] { cargar_catalogos_locales(); },
      [] { cargar_etiquetas_catalogos_locales(); },
      [] { cargar_departamentos_validos(); },
  };
  for (const auto& caso : casos) {
    EntornoTemporal entorno;
    escribir(entorno.recursos / "ValidadorZEMA" / "catalogos.json", caso.contenido);
    for (const auto& cargar : cargadores) {
      try {
        cargar();
        ADD_FAILURE() << caso.nombre << ": sin error";
      } catch (const ErrorZema& e) {
        const std::string mensaje = e.what();
        EXPECT_NE(mensaje.find("catalogos.json"), std::string::npos) << caso.nombre << ": " << mensaje;
        EXPECT_NE(mensaje.find(caso.en_mensaje), std::string::npos) << caso.nombre << ": " << mensaje;
      }
    }
    // cargar_municipios_validos is kept out of cargadores: on a bad file it returns an empty set
    // instead of throwing.
    EXPECT_TRUE(cargar_municipios_validos().empty()) << caso.nombre;
  }
}

TEST(CodigosManual, FindsBothBlocksAfterTheLastAnnexHeading) {
  // Headings match regardless of case and accents, so both Económicas and ECONOMICAS start the
  // activity block. A code counts only as exactly eight digits at the start of a line, leading
  // spaces allowed, followed by a space or tab and text; nine or seven digits, or text joined to
  // the digits, do not count. Index lines before the last CATALOGOS GENERALES heading are skipped,
  // and Control de cambios ends the activity block.
  static const struct {
    const char* nombre;
    std::vector<std::string> lineas;
    Conjunto municipios;
    Conjunto actividades;
  } casos[] = {
      {"índice previo ignorado",
       {"Indice", "Catalogos generales ..... 40", "Municipios ..... 41", "Actividades economicas ..... 50",
        "11111111 del indice", "ANEXO 3: CATALOGOS GENERALES", "Tabla de Municipios", "Codigo   Nombre",
        "   00050101   Managua", "00050102\tCiudad Sandino", "123456789 nueve digitos", "0005010 siete digitos",
        "00050103Pegado", "00050199 Tipitapa", "Tabla de Actividades Económicas", "01111000 Cultivo de cereales",
        "01112000", "Control de cambios", "99999999 fuera"},
       {"00050101", "00050102", "00050199"},
       {"01111000"}},  // 01112000 ends the block with no break after it
      {"sin anexo se empieza al inicio",
       {"MUNICIPIOS", "00050101 Managua", "ACTIVIDADES ECONOMICAS", "01111000 Cultivo"},
       {"00050101"},
       {"01111000"}},
      {"sin control de cambios el bloque llega al final; el último código solo no cuenta",
       {"CATALOGOS GENERALES", "MUNICIPIOS", "ACTIVIDADES ECONOMICAS", "01111000 Cultivo", "01112000 Arroz",
        "01113000"},
       {},
       {"01111000", "01112000"}},
      {"el código solo al final del bloque de municipios no cuenta",
       {"MUNICIPIOS", "00050101 Managua", "00050102", "ACTIVIDADES ECONOMICAS", "01111000 x", "x"},
       {"00050101"},
       {"01111000"}},
      {"sin municipios las actividades se buscan desde el anexo",
       {"CATALOGOS GENERALES", "ACTIVIDADES ECONOMICAS", "01111000 Cultivo", "CONTROL DE CAMBIOS"},
       {},
       {"01111000"}},
      {"sin actividades no hay bloques",
       {"CATALOGOS GENERALES", "MUNICIPIOS", "00050101 Managua", "00050102 Otro"},
       {},
       {}},
      {"control de cambios en la misma línea del título",
       {"ACTIVIDADES ECONOMICAS - CONTROL DE CAMBIOS", "01111000 Cultivo"},
       {},
       {}},
      {"texto vacío", {}, {}, {}},
  };
  for (const auto& caso : casos) {
    const CatalogosManual codigos = extraer_codigos_manual(caso.lineas);
    EXPECT_EQ(codigos.municipios, caso.municipios) << caso.nombre;
    EXPECT_EQ(codigos.actividades, caso.actividades) << caso.nombre;
  }
}

// A minimal PDF with one Helvetica text line per entry, one page per list.
std::string pdf_de(const std::vector<std::vector<std::string>>& paginas) {
  // Objects are numbered from 1 in push order: 1 is the catalog, 2 the page tree and 3 the font;
  // then page i is 4 + 2i and its content stream 5 + 2i. Two pages thus give Kids 4 0 R 6 0 R,
  // with contents 5 and 7.
  std::vector<std::string> objetos;
  std::string hijos;
  const size_t n = paginas.size();
  objetos.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  for (size_t i = 0; i < n; ++i) hijos += std::to_string(4 + 2 * i) + " 0 R ";
  objetos.push_back("<< /Type /Pages /Kids [" + hijos + "] /Count " + std::to_string(n) + " >>");
  objetos.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (size_t i = 0; i < n; ++i) {
    objetos.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(5 + 2 * i) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    // Each line is shown with Tj, and T* moves down by the 14-point leading set by TL, starting at
    // 50, 750.
    std::string flujo = "BT /F1 10 Tf 14 TL 50 750 Td\n";
    for (const auto& linea : paginas[i]) {
      std::string escapada;
      for (char c : linea) {
        // Parentheses and backslashes would end or escape a PDF literal string, so each gets a
        // backslash before it.
        if (c == '(' || c == ')' || c == '\\') escapada.push_back('\\');
        escapada.push_back(c);
      }
      flujo += "(" + escapada + ") Tj T*\n";
    }
    flujo += "ET";
    // Length counts the stream bytes only, not the newlines around them.
    objetos.push_back("<< /Length " + std::to_string(flujo.size()) + " >>\nstream\n" + flujo + "\nendstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> posiciones;
  for (size_t i = 0; i < objetos.size(); ++i) {
    // The offset is taken before the object header is written, since the cross-reference table
    // points at that header.
    posiciones.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The table lists objects 0 to n, where object 0 is the fixed free entry.
  pdf += "xref\n0 " + std::to_string(objetos.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t p : posiciones) {
    char linea[32];
    // Ten digits plus the rest make each entry exactly 20 bytes, the fixed width the table format
    // needs.
    std::snprintf(linea, sizeof linea, "%010zu 00000 n \n", p);
    pdf += linea;
  }
  // startxref holds the byte offset of the xref keyword taken above.
  pdf += "trailer\n<< /Size " + std::to_string(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(ExtraerCatalogosDesdePdf, ReadsTheManualWithTheToolOrTheLibraryAndCleansUp) {
  EntornoTemporal entorno;
  const fs::path temporales = entorno.raiz / "tmp";
  fs::create_directories(temporales);
  // TMPDIR points at an empty folder, so the check at the end of each case can see that no
  // temporary file was left.
  prueba::VariableEntorno tmpdir("TMPDIR", temporales.string());
  // Quotes, spaces and parentheses in the name check that the path reaches the tool intact.
  const fs::path manual = entorno.raiz / "Manual ICC 'V1.9' (copia).pdf";
  // The first page's index line mentions the annex title, but only the later ANEXO heading counts,
  // and 99999999 follows Control de cambios, so neither appears in the result.
  escribir(manual, pdf_de({{"Indice", "Catalogos Generales 2"},
                           {"ANEXO: CATALOGOS GENERALES", "Municipios", "00050101 Managua", "00050102 Tipitapa"},
                           {"Actividades Economicas", "01111000 Cultivo de cereales", "01112000 Cultivo de arroz",
                            "Control de cambios", "99999999 Version 1.9"}}));
  const fs::path vacia = entorno.raiz / "sin_programas";
  fs::create_directories(vacia);
  const fs::path no_pdf = entorno.raiz / "manual.pdf";
  escribir(no_pdf, "esto no es un PDF");

  static const struct {
    const char* nombre;
    bool con_pdftotext;
  } casos[] = {{"pdftotext", true}, {"biblioteca PDF", false}};
  for (const auto& caso : casos) {
    std::optional<prueba::VariableEntorno> path;
    // The second case points PATH at an empty folder so no tool can be found, and the manual must
    // then be read through the library.
    if (!caso.con_pdftotext) path.emplace("PATH", vacia.string());
    const CatalogosManual codigos = extraer_catalogos_desde_pdf(manual);
    EXPECT_EQ(codigos.municipios, (Conjunto{"00050101", "00050102"})) << caso.nombre;
    EXPECT_EQ(codigos.actividades, (Conjunto{"01111000", "01112000"})) << caso.nombre;

    // A file that is not a PDF and a missing file both give empty sets rather than an error, on
    // either path.
    for (const fs::path& malo : {no_pdf, entorno.raiz / "no_existe.pdf"}) {
      const CatalogosManual nada = extraer_catalogos_desde_pdf(malo);
      EXPECT_TRUE(nada.municipios.empty() && nada.actividades.empty()) << caso.nombre << " " << malo;
    }
    EXPECT_TRUE(fs::is_empty(temporales)) << caso.nombre;
  }
}

}  // namespace
}  // namespace zema
