/*
 * Tests escribir_zip by writing entries to a file descriptor and reading the archive back with
 * libzip, which serves as an independent reader. Each entry is built from piece callbacks that
 * each append one slice of a text. _leer_zip opens the archive with consistency checks and reads
 * every entry to its end, so a wrong size or CRC turns into an error marker rather than passing.
 * The tests check that several thread counts give identical bytes, that 64-bit sizes appear once a
 * lowered limit is passed, and that failures from a piece or from a full device reach the caller
 * as exceptions.
 */
#include "libro/archivo_zip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zema {
namespace {

namespace fs = std::filesystem;
using Contenidos = std::vector<std::pair<std::string, std::string>>;

fs::path _ruta(const std::string& nombre) {
  // The process id in the name keeps test processes running at the same time from writing the same
  // file.
  return fs::temp_directory_path() / fmt::format("zema_zip_{}_{}.zip", nombre, ::getpid());
}

std::string _bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Content of entry `i` as libzip reads it, checking its CRC.
std::string _leer_entrada(zip_t* z, zip_uint64_t i) {
  zip_stat_t st;
  zip_stat_index(z, i, 0, &st);
  // The buffer is sized from the size recorded in the archive, so a read that returns fewer bytes
  // shows as a mismatch below.
  std::string contenido(st.size, '\0');
  zip_file_t* f = zip_fopen_index(z, i, 0);
  const zip_int64_t n = f ? zip_fread(f, contenido.data(), contenido.size()) : -1;
  char sobra;
  // An extra one-byte read must return 0, meaning the entry ended exactly where expected.
  const bool fin = f && zip_fread(f, &sobra, 1) == 0;  // reading past the end checks the CRC
  if (f) zip_fclose(f);
  // The content is returned only when the byte count matched and the stream ended cleanly;
  // otherwise the marker makes the comparison with the expected content fail.
  return n == static_cast<zip_int64_t>(st.size) && fin ? contenido : "<error de lectura>";
}

// Entries as an independent reader (libzip) sees them.
Contenidos _leer_zip(const fs::path& ruta) {
  int error = 0;
  // On an open failure the result is a single pair holding libzip's error code, so the equality
  // check fails and prints that code.
  zip_t* z = zip_open(ruta.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!z) return {{"<error>", std::to_string(error)}};
  Contenidos r;
  // Entries are collected in directory order, so comparing with the expected list also checks
  // their order.
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
    r.emplace_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0), _leer_entrada(z, static_cast<zip_uint64_t>(i)));
  zip_close(z);
  return r;
}

void _escribir(const fs::path& ruta, const std::vector<EntradaZip>& entradas, unsigned hilos) {
  const int fd = ::open(ruta.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // ASSERT_GE inside a void helper returns only from the helper, not from the calling test.
  ASSERT_GE(fd, 0);
  escribir_zip(fd, entradas, {hilos, 1});
  ::close(fd);
}

// An entry whose content is split into pieces of the given sizes of `texto`.
EntradaZip _entrada(const std::string& nombre, const std::string& texto, std::vector<size_t> cortes, bool zip64 = false) {
  // Builds the entry from its name, an empty list of pieces and the flag that declares it possibly
  // large.
  EntradaZip e{nombre, {}, zip64};
  size_t inicio = 0;
  // Each value in cortes is an end offset into texto, not a length. The text size is added as the
  // last cut, so the final piece runs to the end. For example, {2500} on 5000 bytes gives the
  // pieces [0,2500) and [2500,5000). An empty text with no cuts gives a single empty piece.
  cortes.push_back(texto.size());
  for (size_t fin : cortes) {
    const std::string trozo = texto.substr(inicio, fin - inicio);
    // The slice is captured by value, so each piece keeps its own text after the loop ends.
    e.trozos.push_back([trozo](std::string& x) { x += trozo; });
    inicio = fin;
  }
  return e;
}

TEST(EscribirZip, EntriesReadBackInOrderWhateverTheThreads) {
  std::string grande;
  for (int i = 0; i < 200000; ++i) grande += fmt::format("<c r=\"A{0}\"><v>{0}</v></c>", i);
  const std::vector<EntradaZip> entradas = {
      _entrada("[Content_Types].xml", "<Types/>", {}),
      _entrada("vacia.xml", "", {}),
      _entrada("xl/worksheets/sheet1.xml", grande, {1, 100000, 100001, 2000000}),
      _entrada("xl/worksheets/sheet2.xml", grande.substr(0, 5000), {2500}, true),
      _entrada("docProps/core.xml", "<año>ñ</año>", {}, true),
  };
  const Contenidos esperado = {{"[Content_Types].xml", "<Types/>"},
                               {"vacia.xml", ""},
                               {"xl/worksheets/sheet1.xml", grande},
                               {"xl/worksheets/sheet2.xml", grande.substr(0, 5000)},
                               {"docProps/core.xml", "<año>ñ</año>"}};
  std::string primero;
  // Each thread count writes a fresh file, and its bytes are compared with the first run's.
  for (unsigned hilos : {1u, 2u, 5u}) {
    const fs::path ruta = _ruta(fmt::format("hilos{}", hilos));
    _escribir(ruta, entradas, hilos);
    EXPECT_TRUE(_leer_zip(ruta) == esperado) << hilos << " threads";
    // The same bytes whatever the number of threads.
    if (primero.empty()) primero = _bytes(ruta);
    EXPECT_TRUE(_bytes(ruta) == primero) << hilos << " threads";
    fs::remove(ruta);
  }
}

// Sizes and offsets past 32 bits, with that limit lowered to 1000 bytes so the
// parts stay small: 64-bit sizes of a large part, offsets of the parts after it
// and the directory's 64-bit end records, as an independent reader takes them.
TEST(EscribirZip, SixtyFourBitSizesAndOffsets) {
  std::string texto;
  // Each number has at least one digit plus a comma, so the text is at least 6000 bytes, well past
  // the 1000-byte limit used below.
  for (int i = 0; i < 3000; ++i) texto += fmt::format("{},", i * 7919 % 10007);
  const std::vector<EntradaZip> entradas = {_entrada("pequena.xml", "<a/>", {}),
                                            _entrada("xl/worksheets/sheet1.xml", texto, {5000}, true),
                                            _entrada("despues.xml", "<fin/>", {}),
                                            _entrada("ultima.xml", texto.substr(0, 900), {})};
  const fs::path ruta = _ruta("zip64");
  const int fd = ::open(ruta.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  escribir_zip(fd, entradas, {2, 1, 1000});
  ::close(fd);
  EXPECT_TRUE(_leer_zip(ruta) == (Contenidos{{"pequena.xml", "<a/>"},
                                             {"xl/worksheets/sheet1.xml", texto},
                                             {"despues.xml", "<fin/>"},
                                             {"ultima.xml", texto.substr(0, 900)}}));
  fs::remove(ruta);

  // A part not declared as possibly large that reaches the limit.
  const int otro = ::open(ruta.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(otro, 0);
  // The same oversized text, without the flag marking it possibly large, must make escribir_zip
  // throw length_error.
  EXPECT_THROW(escribir_zip(otro, {_entrada("hoja.xml", texto, {})}, {2, 1, 1000}), std::length_error);
  ::close(otro);
  fs::remove(ruta);
}

TEST(EscribirZip, FailuresReachTheCaller) {
  // Cuts at 1000 and 2000 give three pieces. Inserting at index 1 makes the throwing piece the
  // second one called.
  std::vector<EntradaZip> con_fallo = {_entrada("a.xml", std::string(300000, 'a'), {1000, 2000})};
  con_fallo[0].trozos.insert(con_fallo[0].trozos.begin() + 1, [](std::string&) { throw std::length_error("fallo"); });
  const fs::path ruta = _ruta("fallo");
  const int fd = ::open(ruta.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_THROW(escribir_zip(fd, con_fallo, {2, 1}), std::length_error);
  ::close(fd);
  fs::remove(ruta);

  // A full disk.
  const int lleno = ::open("/dev/full", O_WRONLY);
  // /dev/full is a Linux device on which every write fails with ENOSPC. Without it the rest of
  // this test is skipped.
  if (lleno < 0) GTEST_SKIP() << "no /dev/full";
  try {
    escribir_zip(lleno, {_entrada("a.xml", "abc", {})}, {2, 1});
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) {
    // The error code from the failed write must arrive inside the system_error.
    EXPECT_EQ(e.code().value(), ENOSPC);
  }
  ::close(lleno);
}

}  // namespace
}  // namespace zema
