#include "ejecucion/diseno_libro.h"

#include <expat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zema {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under the sanitizers a million rows take minutes: a tenth of them on sheets a
// tenth the size still cross a sheet boundary the same way.
constexpr size_t HALLAZGOS = 110'000;
constexpr size_t FILAS_HOJA = FILAS_MAXIMAS_HOJA / 10;
#else
constexpr size_t HALLAZGOS = 1'100'000;
constexpr size_t FILAS_HOJA = FILAS_MAXIMAS_HOJA;
#endif

// One cell as the sheet stores it: an index into the shared strings, or its own text.
struct Celda {
  bool compartida = false;
  std::string texto;
};

// What a streamed XML part gives: the rows asked for (1-based number -> cells by
// column), the last row number, and the shared strings or the sheets of the workbook.
struct LecturaXml {
  std::set<size_t> pedidas;
  std::map<size_t, std::map<size_t, Celda>> filas;
  size_t ultima_fila = 0;
  std::vector<std::string> compartidas;
  std::vector<std::pair<std::string, std::string>> hojas;  // name, relationship id
  std::map<std::string, std::string> destinos;             // relationship id -> part

  // Parser state.
  size_t fila = 0, columna = 0;
  bool en_fila_pedida = false, en_texto = false, compartida = false;
  std::string texto;
};

const char* _atributo(const XML_Char** atributos, std::string_view nombre) {
  for (size_t i = 0; atributos[i]; i += 2)
    if (nombre == atributos[i]) return atributos[i + 1];
  return nullptr;
}

size_t _columna(std::string_view referencia) {
  size_t c = 0;
  for (const char l : referencia) {
    if (l < 'A' || l > 'Z') break;
    c = c * 26 + static_cast<size_t>(l - 'A' + 1);
  }
  return c - 1;
}

void XMLCALL _inicio(void* datos, const XML_Char* nombre, const XML_Char** atributos) {
  auto& l = *static_cast<LecturaXml*>(datos);
  const std::string_view n = nombre;
  if (n == "row") {
    const std::string_view r = _atributo(atributos, "r");
    std::from_chars(r.data(), r.data() + r.size(), l.fila);
    l.ultima_fila = l.fila;
    l.en_fila_pedida = l.pedidas.contains(l.fila);
    l.columna = SIZE_MAX;
  } else if (n == "c") {
    const char* r = _atributo(atributos, "r");
    // A cell without its reference follows the previous one of its row.
    l.columna = r ? _columna(r) : l.columna + 1;
    const char* t = _atributo(atributos, "t");
    l.compartida = t && std::string_view(t) == "s";
    l.texto.clear();
  } else if (n == "v" || n == "t") {
    l.en_texto = true;
  } else if (n == "si") {
    l.texto.clear();
  } else if (n == "sheet") {
    l.hojas.emplace_back(_atributo(atributos, "name"), _atributo(atributos, "r:id"));
  } else if (n == "Relationship") {
    l.destinos[_atributo(atributos, "Id")] = _atributo(atributos, "Target");
  }
}

void XMLCALL _fin(void* datos, const XML_Char* nombre) {
  auto& l = *static_cast<LecturaXml*>(datos);
  const std::string_view n = nombre;
  if (n == "v" || n == "t") l.en_texto = false;
  else if (n == "c" && l.en_fila_pedida) l.filas[l.fila][l.columna] = {l.compartida, l.texto};
  else if (n == "si") l.compartidas.push_back(l.texto);
}

void XMLCALL _caracteres(void* datos, const XML_Char* s, int largo) {
  auto& l = *static_cast<LecturaXml*>(datos);
  if (l.en_texto) l.texto.append(s, static_cast<size_t>(largo));
}

using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)>;

Parser _parser(LecturaXml& lectura) {
  Parser p(XML_ParserCreate("UTF-8"), &XML_ParserFree);
  XML_SetUserData(p.get(), &lectura);
  XML_SetElementHandler(p.get(), &_inicio, &_fin);
  XML_SetCharacterDataHandler(p.get(), &_caracteres);
  return p;
}

// Calls `trozo(texto)` with the part `nombre` of the workbook, inflated a piece at a time.
template <typename F>
void _inflar(zip_t* libro, const std::string& nombre, F&& trozo) {
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen(libro, nombre.c_str(), 0), &zip_fclose);
  ASSERT_TRUE(f) << nombre;
  std::vector<char> datos(1 << 20);
  for (zip_int64_t leidos; (leidos = zip_fread(f.get(), datos.data(), datos.size())) != 0;) {
    ASSERT_GT(leidos, 0) << nombre;
    trozo(std::string_view(datos.data(), static_cast<size_t>(leidos)));
  }
}

// Streams the part `nombre` of the workbook through the parser into `lectura`.
void _leer_parte(zip_t* libro, const std::string& nombre, LecturaXml& lectura) {
  const Parser p = _parser(lectura);
  _inflar(libro, nombre, [&](std::string_view texto) {
    ASSERT_EQ(XML_Parse(p.get(), texto.data(), static_cast<int>(texto.size()), false), XML_STATUS_OK)
        << nombre << ": " << XML_ErrorString(XML_GetErrorCode(p.get()));
  });
  ASSERT_EQ(XML_Parse(p.get(), "", 0, true), XML_STATUS_OK) << nombre;
}

// The rows of a sheet asked for in `lectura.pedidas` and its last row number. A
// million rows are too many for an XML parser in a unit test: each row asked for
// is found by its opening tag and parsed alone.
void _leer_hoja(zip_t* libro, const std::string& nombre, LecturaXml& lectura) {
  std::string resto;
  const auto filas_completas = [&](std::string_view texto) {
    for (const size_t fila : lectura.pedidas) {
      const size_t inicio = texto.find(fmt::format("<row r=\"{}\"", fila));
      if (inicio == std::string_view::npos) continue;
      const size_t fin = texto.find("</row>", inicio);
      const std::string fragmento = fmt::format("<x>{}</x>", texto.substr(inicio, fin + 6 - inicio));
      const Parser p = _parser(lectura);
      EXPECT_EQ(XML_Parse(p.get(), fragmento.data(), static_cast<int>(fragmento.size()), true), XML_STATUS_OK)
          << nombre << " " << fila;
    }
    if (const size_t r = texto.rfind("<row r=\""); r != std::string_view::npos)
      std::from_chars(texto.data() + r + 8, texto.data() + texto.size(), lectura.ultima_fila);
  };
  _inflar(libro, nombre, [&](std::string_view trozo) {
    resto.append(trozo);
    const size_t fin = resto.rfind("</row>");
    if (fin == std::string::npos) return;
    filas_completas(std::string_view(resto).substr(0, fin + 6));
    resto.erase(0, fin + 6);
  });
  filas_completas(resto);
}

// A findings list longer than a sheet, written through the workbook's layout and
// read back from the sheet XML: the rows at the start, on both sides of the
// boundary of the first sheet and its continuation, and at the end hold exactly
// the findings' texts, the pooled ones (shared strings) and each finding's own.
TEST(EscribirInforme, MillionFindingsContinueOnASecondSheetAndReadBackAsStored) {
  static const std::string_view REGLAS[] = {"ICC-014", "ICC-102", "CRUCE-07"};
  static const std::string_view CAMPOS[] = {"saldo_capital", "fecha_desembolso", "id_persona", "monto_original"};
  Informe informe;
  ListaHallazgos& lista = informe.credito;
  for (size_t i = 0; i < HALLAZGOS; ++i) {
    const std::string registro = fmt::format("C{:07}", i);
    const std::string valor = std::to_string(i * 7919 % 1'000'003);
    // Odd findings share their Detalle; even ones word it with their own number.
    const std::string detalle = i % 2 ? "Saldo negativo en la cartera" : fmt::format("Saldo {} menor que cero", i);
    lista.agregar("ICC_Credito", registro, REGLAS[i % 3], CAMPOS[i % 4], valor, ">= 0", detalle);
  }
  ASSERT_EQ(lista.size(), HALLAZGOS);

  // A continued table has its note above and its header in the fourth row on every sheet.
  constexpr size_t PRIMERA_FILA = 5;
  constexpr size_t POR_HOJA = FILAS_HOJA - (PRIMERA_FILA - 1);
  ASSERT_GT(HALLAZGOS, POR_HOJA);
  ASSERT_LT(HALLAZGOS, 2 * POR_HOJA);
  const std::vector<size_t> revisados = {0,           1,           POR_HOJA - 2,  POR_HOJA - 1,
                                         POR_HOJA,    POR_HOJA + 1, HALLAZGOS - 2, HALLAZGOS - 1};
  // The kinds of text the rows checked hold: a pooled Detalle and a Detalle of its own.
  EXPECT_TRUE(lista.compartido(lista.compacto(HALLAZGOS - 1), 6).has_value());
  EXPECT_FALSE(lista.compartido(lista.compacto(HALLAZGOS - 2), 6).has_value());
  EXPECT_FALSE(lista.compartido(lista.compacto(POR_HOJA), 1).has_value());

  const fs::path carpeta = fs::temp_directory_path() / fmt::format("zema_millon_{}", ::getpid());
  fs::create_directories(carpeta);
  const fs::path ruta = carpeta / "libro.xlsx";
  OpcionesLibro opciones;
  opciones.filas_maximas_hoja = FILAS_HOJA;
  escribir_informe(informe, ruta, opciones);

  int error = 0;
  std::unique_ptr<zip_t, int (*)(zip_t*)> libro(zip_open(ruta.string().c_str(), ZIP_RDONLY, &error), &zip_close);
  ASSERT_TRUE(libro) << error;
  LecturaXml paquete;
  _leer_parte(libro.get(), "xl/workbook.xml", paquete);
  _leer_parte(libro.get(), "xl/_rels/workbook.xml.rels", paquete);
  const auto parte = [&](const std::string& hoja) -> std::string {
    for (const auto& [nombre, id] : paquete.hojas)
      if (nombre == hoja) {
        const std::string& destino = paquete.destinos[id];
        return destino.starts_with('/') ? destino.substr(1) : "xl/" + destino;
      }
    ADD_FAILURE() << "no sheet " << hoja;
    return {};
  };
  std::vector<std::string> nombres;
  for (const auto& h : paquete.hojas) nombres.push_back(h.first);
  const std::vector<std::string> continuadas = {"Credito_Inconsistencias", "Credito_Inconsistencias (2)"};
  ASSERT_NE(std::search(nombres.begin(), nombres.end(), continuadas.begin(), continuadas.end()), nombres.end());

  LecturaXml compartidas;
  _leer_parte(libro.get(), "xl/sharedStrings.xml", compartidas);
  std::vector<LecturaXml> hojas(2);
  for (size_t h = 0; h < 2; ++h) {
    hojas[h].pedidas.insert(PRIMERA_FILA - 1);
    for (const size_t i : revisados)
      if (i / POR_HOJA == h) hojas[h].pedidas.insert(PRIMERA_FILA + i % POR_HOJA);
    _leer_hoja(libro.get(), parte(continuadas[h]), hojas[h]);
  }
  libro.reset();  // an open file cannot be removed on Windows
  fs::remove_all(carpeta);

  EXPECT_EQ(hojas[0].ultima_fila, FILAS_HOJA);
  EXPECT_EQ(hojas[1].ultima_fila, PRIMERA_FILA - 1 + (HALLAZGOS - POR_HOJA));
  const auto textos = [&](const LecturaXml& hoja, size_t fila) {
    std::vector<std::string> r;
    const auto it = hoja.filas.find(fila);
    if (it == hoja.filas.end()) return r;
    for (const auto& [columna, celda] : it->second) {
      if (columna != r.size()) return std::vector<std::string>{"celda fuera de lugar"};
      size_t indice = 0;
      if (celda.compartida)
        std::from_chars(celda.texto.data(), celda.texto.data() + celda.texto.size(), indice);
      r.push_back(!celda.compartida                        ? celda.texto
                  : indice < compartidas.compartidas.size() ? compartidas.compartidas[indice]
                                                            : "índice fuera de la tabla");
    }
    return r;
  };
  const std::vector<std::string> encabezado(COLUMNAS_INCONSISTENCIAS.begin(), COLUMNAS_INCONSISTENCIAS.end());
  for (size_t h = 0; h < 2; ++h) EXPECT_EQ(textos(hojas[h], PRIMERA_FILA - 1), encabezado) << continuadas[h];
  for (const size_t i : revisados) {
    const VistaHallazgo v = lista[i];
    const std::vector<std::string> esperado = {std::string(v.archivo), std::string(v.registro),
                                               std::string(v.regla),   std::string(v.campo),
                                               std::string(v.valor),   std::string(v.valor_esperado),
                                               std::string(v.detalle)};
    EXPECT_EQ(esperado[1], fmt::format("C{:07}", i));
    EXPECT_EQ(textos(hojas[i / POR_HOJA], PRIMERA_FILA + i % POR_HOJA), esperado) << "finding " << i;
  }
}

}  // namespace
}  // namespace zema
