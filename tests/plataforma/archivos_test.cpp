/*
 * Exercises the file helpers of plataforma/archivos: replacing or creating a file with given
 * content, reading a file in blocks, writing at an offset, and making an empty temporary file.
 * Each test works inside its own EntornoTemporal tree. It takes a subfolder from _carpeta and
 * checks its sorted listing from _nombres, which is how the tests see that no temporary file is
 * left behind. LimiteTamano lowers the process's file-size limit for one scope, so a write fails
 * partway with EFBIG. The replace and create helpers return an errno value, 0 on success, while
 * the reading and writing helpers throw std::system_error.
 */
#include "plataforma/archivos.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "comun/entorno_prueba.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using prueba::EntornoTemporal;
using prueba::escribir;
using prueba::leer;

// A folder of its own inside the test's temporary tree.
fs::path _carpeta(const EntornoTemporal& entorno) {
  const fs::path carpeta = entorno.raiz / "carpeta";
  // create_directories does not fail when the folder already exists, so calling this twice in one
  // tree is harmless.
  fs::create_directories(carpeta);
  return carpeta;
}

std::vector<std::string> _nombres(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename().string());
  // Sorted because directory_iterator gives no fixed order, and the tests compare against vectors
  // in alphabetical order.
  std::sort(r.begin(), r.end());
  return r;
}

// Lowers the largest file the process may write while it lives; a larger write fails with EFBIG.
class LimiteTamano {
public:
  explicit LimiteTamano(rlim_t bytes) {
    // The default action of SIGXFSZ ends the process; ignoring it makes a write past the limit
    // fail with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &anterior_);
    // Starting from the old limits keeps the hard limit and lowers only the soft one, which a
    // process may do without privileges.
    rlimit nuevo = anterior_;
    nuevo.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &nuevo);
  }
  // Undoes the constructor in reverse order, so the limit is back before SIGXFSZ regains its
  // default action.
  ~LimiteTamano() {
    ::setrlimit(RLIMIT_FSIZE, &anterior_);
    std::signal(SIGXFSZ, SIG_DFL);
  }

private:
  rlimit anterior_{};
};

TEST(ReemplazarConContenido, ReplacesInOneStepKeepingThePermissions) {
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const fs::path ruta = carpeta / "config.json";
  escribir(ruta, "previo");
  fs::permissions(ruta, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(reemplazar_con_contenido(ruta, "nuevo contenido"), 0);
  EXPECT_EQ(leer(ruta), "nuevo contenido");
  // Masking with perms::all drops set-id and sticky bits and compares only the rwx bits; the
  // replacement must keep 0600 rather than take a new file's mode.
  EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(_nombres(carpeta), std::vector<std::string>{"config.json"});

  // The same call on a path that does not exist yet simply creates it.
  const fs::path nueva = carpeta / "nueva.json";
  EXPECT_EQ(reemplazar_con_contenido(nueva, "x"), 0);
  EXPECT_EQ(leer(nueva), "x");
}

// Whatever stops the replacement, the old file stays whole and no temporary file remains.
TEST(ReemplazarConContenido, AFailureLeavesTheOldFile) {
  // Each case damages the folder in its own way and gives the errno expected and the names left
  // after the failure. In the first, a non-empty folder sits at config.json.tmp, and the EISDIR
  // shows the replace works through that name. In the second, the target itself becomes a
  // non-empty folder, and only that folder must remain.
  static const struct {
    const char* nombre;
    std::function<void(const fs::path&)> preparar;
    int error;
    std::vector<std::string> quedan;
  } casos[] = {
      {"temporal ocupado por una carpeta", [](const fs::path& ruta) { fs::create_directories(ruta.string() + ".tmp/x"); },
       EISDIR, {"config.json", "config.json.tmp"}},
      {"destino que es una carpeta llena",
       [](const fs::path& ruta) {
         fs::remove(ruta);
         // The inner x keeps the folder non-empty, so the target cannot simply be replaced.
         fs::create_directories(ruta / "x");
       },
       EISDIR, {"config.json"}},
  };
  for (const auto& caso : casos) {
    EntornoTemporal entorno;
    const fs::path carpeta = _carpeta(entorno);
    const fs::path ruta = carpeta / "config.json";
    escribir(ruta, "previo");
    caso.preparar(ruta);
    EXPECT_EQ(reemplazar_con_contenido(ruta, "nuevo"), caso.error) << caso.nombre;
    // In the second case the target is a folder, so its content is checked only while it is still
    // a regular file.
    if (fs::is_regular_file(ruta)) {
      EXPECT_EQ(leer(ruta), "previo") << caso.nombre;
    }
    EXPECT_EQ(_nombres(carpeta), caso.quedan) << caso.nombre;
  }
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const fs::path ruta = carpeta / "config.json";
  escribir(ruta, "previo");
  {
    // With a 4-byte limit the longer text cannot be written, so the failure comes in the middle of
    // writing the new content; the block ends the limit before the checks below.
    LimiteTamano limite(4);
    EXPECT_EQ(reemplazar_con_contenido(ruta, "más de cuatro bytes"), EFBIG);
  }
  EXPECT_EQ(leer(ruta), "previo");
  // The partly written temporary file has been removed.
  EXPECT_EQ(_nombres(carpeta), std::vector<std::string>{"config.json"});
}

TEST(CrearConContenido, NeverOverwritesAndLeavesNoTemporaryFile) {
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const fs::path ruta = carpeta / "config.json";
  EXPECT_EQ(crear_con_contenido(ruta, "primero"), 0);
  EXPECT_EQ(leer(ruta), "primero");
  // A new file gets rw for the owner and read for group and others, unlike the replace, which
  // carries the old mode over.
  EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // An existing file is never overwritten: the call gives EEXIST and the first content stays.
  EXPECT_EQ(crear_con_contenido(ruta, "segundo"), EEXIST);
  EXPECT_EQ(leer(ruta), "primero");
  {
    LimiteTamano limite(4);
    EXPECT_EQ(crear_con_contenido(carpeta / "otro.json", "más de cuatro bytes"), EFBIG);
  }
  // The failed create under the limit left neither otro.json nor a temporary file.
  EXPECT_EQ(_nombres(carpeta), std::vector<std::string>{"config.json"});
}

TEST(LeerEnBloques, HandsTheWholeFileInBlocksOrFailsWithTheSystemError) {
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const fs::path ruta = carpeta / "datos.bin";
  std::string contenido;
  // Since 7 and 256 share no factor, i * 7 cycles through all 256 byte values, zero included, so
  // the content checks binary data and not just text.
  for (int i = 0; i < 10'000; ++i) contenido += static_cast<char>(i * 7);
  escribir(ruta, contenido);
  std::string leido;
  size_t mayor = 0;
  // 10,000 bytes with a 4096-byte block take at least three calls, for example 4096, 4096 and
  // 1808; the largest block must reach exactly 4096 and never exceed it.
  leer_en_bloques(ruta, 4096, [&](const uint8_t* datos, size_t n) {
    leido.append(reinterpret_cast<const char*>(datos), n);
    mayor = std::max(mayor, n);
  });
  EXPECT_EQ(leido, contenido);
  EXPECT_EQ(mayor, 4096u);
  // A missing path must throw ENOENT and a folder EISDIR, both as std::system_error carrying the
  // system's code.
  for (const fs::path& mala : {carpeta / "no_existe", carpeta}) {
    try {
      leer_en_bloques(mala, 4096, [](const uint8_t*, size_t) {});
      ADD_FAILURE() << mala << ": no error";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), mala == carpeta ? EISDIR : ENOENT) << mala;
    }
  }
}

TEST(EscribirEn, WritesAtTheOffsetAndLeavesThePosition) {
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const fs::path ruta = carpeta / "a.bin";
  const int fd = ::open(ruta.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  escribir_todo(fd, "0123456789", 10);
  // Overwrites bytes 3 and 4 without moving the file position, which is still 10 after the first
  // write.
  escribir_en(fd, "ab", 2, 3);
  // Lands at offset 10 and appends XY; had escribir_en moved the position to 5, the result would
  // be 012abXY789.
  escribir_todo(fd, "XY", 2);
  ::close(fd);
  EXPECT_EQ(leer(ruta), "012ab56789XY");
  try {
    // Descriptor -1 must raise std::system_error with EBADF.
    escribir_todo(-1, "x", 1);
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EBADF);
  }
}

TEST(CrearTemporalVacio, MakesADistinctEmptyFileWithPrefixAndSuffix) {
  const fs::path a = crear_temporal_vacio("zema_prueba_", ".txt");
  const fs::path b = crear_temporal_vacio("zema_prueba_", ".txt");
  ASSERT_FALSE(a.empty());
  // Two calls with the same prefix and suffix must give different paths.
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::is_regular_file(a));
  EXPECT_EQ(fs::file_size(a), 0u);
  EXPECT_TRUE(a.filename().string().starts_with("zema_prueba_"));
  EXPECT_EQ(a.extension(), ".txt");
  // These files are not made in an EntornoTemporal tree, so the test deletes them itself.
  fs::remove(a);
  fs::remove(b);
}

}  // namespace
}  // namespace zema
