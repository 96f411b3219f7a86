#include "libro/deflate_trozos.h"

#include <libdeflate.h>

#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zema {
namespace {

std::string _aleatorio(size_t n, uint32_t semilla) {
  std::mt19937 azar(semilla);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(azar());
  return s;
}

std::string _filas_xml(size_t filas) {
  std::string s;
  for (size_t i = 0; i < filas; ++i)
    s += fmt::format("<row r=\"{0}\"><c r=\"A{0}\" t=\"inlineStr\"><is><t>CR-{1:08}</t></is></c><c r=\"B{0}\"><v>{2}</v></c></row>",
                     i + 2, i * 37, static_cast<double>(i) * 1.25);
  return s;
}

// The stream a reader sees: pieces compressed apart, joined, closed by an empty final block.
std::string _inflar(const std::string& flujo, size_t esperado) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::string salida(esperado + 1, '\0');
  size_t real = 0;
  const libdeflate_result r = libdeflate_deflate_decompress(d, flujo.data(), flujo.size(), salida.data(),
                                                            salida.size(), &real);
  libdeflate_free_decompressor(d);
  if (r != LIBDEFLATE_SUCCESS) return "<flujo inválido>";
  salida.resize(real);
  return salida;
}

// Pieces that make every kind of deflate block: tiny ones (fixed codes), random
// bytes (stored blocks), long repetitive text (several dynamic blocks), empty ones.
TEST(DeflateTrozos, JoinedPiecesInflateToTheWholeText) {
  const std::string xml = _filas_xml(40000);
  static const struct {
    const char* nombre;
    std::vector<std::string> trozos;
  } casos[] = {
      {"one tiny piece", {"a"}},
      {"only empty pieces", {"", ""}},
      {"tiny pieces", {"<", "row", "", "/>", "x"}},
      {"random bytes", {_aleatorio(70000, 1), _aleatorio(3, 2), _aleatorio(200000, 3)}},
      {"long repetitive text", {xml}},
      {"text in uneven pieces", {xml.substr(0, 12345), xml.substr(12345, 1), xml.substr(12346, 700000), xml.substr(712346)}},
      {"text and random mixed", {xml.substr(0, 100000), _aleatorio(50000, 4), xml.substr(100000, 5000)}},
  };
  for (const auto& caso : casos) {
    for (int nivel : {1, 6}) {
      CompresorTrozos compresor(nivel);
      std::string flujo, original;
      for (const std::string& t : caso.trozos) {
        compresor.comprimir(t, flujo);
        original += t;
      }
      flujo.append(CIERRE_DEFLATE.begin(), CIERRE_DEFLATE.end());
      EXPECT_TRUE(_inflar(flujo, original.size()) == original) << caso.nombre << ", nivel " << nivel;
    }
  }
}

TEST(DeflateTrozos, FinalBlockOfAStream) {
  // An empty final block with fixed codes: header at bit 0, ten bits long.
  size_t cabecera = 99, fin = 99;
  const uint8_t vacio[] = {0x03, 0x00};
  ASSERT_TRUE(ubicar_bloque_final(vacio, 2, cabecera, fin));
  EXPECT_EQ(cabecera, 0u);
  EXPECT_EQ(fin, 10u);
  // A stored block that is not final, then the empty final one.
  const uint8_t dos[] = {0x00, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x03, 0x00};
  ASSERT_TRUE(ubicar_bloque_final(dos, sizeof dos, cabecera, fin));
  EXPECT_EQ(cabecera, 64u);
  EXPECT_EQ(fin, 74u);

  static const struct {
    const char* nombre;
    std::vector<uint8_t> bytes;
  } malos[] = {
      {"reserved block type", {0x07, 0x00}},
      {"stored length and complement disagree", {0x01, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}},
      {"stored block past the end", {0x01, 0x09, 0x00, 0xF6, 0xFF, 'a'}},
      {"no final block", {0x00, 0x00, 0x00, 0xFF, 0xFF}},
      {"empty", {}},
  };
  for (const auto& caso : malos)
    EXPECT_FALSE(ubicar_bloque_final(caso.bytes.data(), caso.bytes.size(), cabecera, fin)) << caso.nombre;
}

}  // namespace
}  // namespace zema
