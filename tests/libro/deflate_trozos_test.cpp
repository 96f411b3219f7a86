#include "libro/deflate_trozos.h"

#include <zlib.h>

#include <random>
#include <stdexcept>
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

// The stream a reader sees: pieces compressed apart, joined, closed by an empty
// final block. zlib reads it, a decoder independent of the compressor; the
// stream must end exactly with its last byte.
std::string _inflar(const std::string& flujo, size_t esperado) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return "<sin inflador>";
  std::string salida(esperado + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(flujo.data()));
  z.avail_in = static_cast<uInt>(flujo.size());
  z.next_out = reinterpret_cast<Bytef*>(salida.data());
  z.avail_out = static_cast<uInt>(salida.size());
  const int r = inflate(&z, Z_FINISH);
  const bool entero = r == Z_STREAM_END && z.avail_in == 0;
  salida.resize(z.total_out);
  inflateEnd(&z);
  return entero ? salida : "<flujo inválido>";
}

// Pieces that make every kind of deflate block: tiny ones (fixed codes), random
// bytes (stored blocks), long repetitive text (several dynamic blocks), empty
// ones; at every level, one compressor per case as one thread has.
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
    for (int nivel : {0, 1, 2, 3}) {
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

TEST(DeflateTrozos, LevelsIgzipLacksAreRefused) {
  EXPECT_THROW(CompresorTrozos(-1), std::invalid_argument);
  EXPECT_THROW(CompresorTrozos(4), std::invalid_argument);
}

}  // namespace
}  // namespace zema
