#include "plataforma/archivo_temporal.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "comun/entorno_prueba.h"
#include "plataforma/archivos.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using prueba::EntornoTemporal;
using prueba::escribir;
using prueba::leer;

// A folder of its own inside the test's temporary tree.
fs::path _carpeta(const EntornoTemporal& entorno) {
  const fs::path carpeta = entorno.raiz / "carpeta";
  fs::create_directories(carpeta);
  return carpeta;
}

std::vector<std::string> _nombres(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

using Manejador = void (*)(int);
Manejador _manejador(int senal) {
  struct sigaction actual {};
  ::sigaction(senal, nullptr, &actual);
  return actual.sa_handler;
}

TEST(ArchivoTemporal, ConfirmReplacesTheFileAndDestructionWithoutItLeavesTheOld) {
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const fs::path destino = carpeta / "libro.xlsx";
  escribir(destino, "previo");
  {
    ArchivoTemporal temporal(destino);
    EXPECT_EQ(temporal.ruta().parent_path(), carpeta);
    EXPECT_TRUE(temporal.ruta().filename().string().starts_with(".libro.xlsx.tmp-"));
    escribir_todo(temporal.fd(), "a medias", 8);
  }
  EXPECT_EQ(_nombres(carpeta), std::vector<std::string>{"libro.xlsx"});
  EXPECT_EQ(leer(destino), "previo");

  ArchivoTemporal temporal(destino);
  escribir_todo(temporal.fd(), "nuevo", 5);
  temporal.confirmar();
  EXPECT_EQ(_nombres(carpeta), std::vector<std::string>{"libro.xlsx"});
  EXPECT_EQ(leer(destino), "nuevo");
}

// A replacement that fails (the name is a folder with files) leaves that folder
// as it was, and the temporary file goes with its object.
TEST(ArchivoTemporal, AFailedReplacementLeavesTheOldEntryAndNoTemporaryFile) {
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const fs::path destino = carpeta / "libro.xlsx";
  escribir(destino / "dentro.txt", "previo");
  {
    ArchivoTemporal temporal(destino);
    escribir_todo(temporal.fd(), "nuevo", 5);
    try {
      temporal.confirmar();
      ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EISDIR);
    }
  }
  EXPECT_EQ(_nombres(carpeta), std::vector<std::string>{"libro.xlsx"});
  EXPECT_EQ(leer(destino / "dentro.txt"), "previo");
  EXPECT_THROW(ArchivoTemporal(carpeta / "no_existe" / "libro.xlsx"), std::system_error);
}

// The signal handling is the program's own again once no temporary file is open,
// and a signal the process ignores stays ignored meanwhile.
TEST(ArchivoTemporal, SignalHandlingComesBackAsItWas) {
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const Manejador previo_hup = std::signal(SIGHUP, SIG_IGN);
  const Manejador antes = _manejador(SIGTERM);
  {
    ArchivoTemporal a(carpeta / "a.xlsx");
    EXPECT_NE(_manejador(SIGTERM), antes);
    EXPECT_EQ(_manejador(SIGHUP), SIG_IGN);
    {
      ArchivoTemporal b(carpeta / "b.xlsx");
    }
    EXPECT_NE(_manejador(SIGTERM), antes) << "the first file is still open";
  }
  EXPECT_EQ(_manejador(SIGTERM), antes);
  EXPECT_EQ(_manejador(SIGHUP), SIG_IGN);
  std::signal(SIGHUP, previo_hup);
}

// A write stopped by a signal, in a child process: the temporary file goes, the
// earlier file stays, and the process ends by that signal.
TEST(ArchivoTemporal, SignalThatStopsTheProcessRemovesTheTemporaryFile) {
  for (const int senal : {SIGINT, SIGTERM, SIGHUP}) {
    EntornoTemporal entorno;
    const fs::path carpeta = _carpeta(entorno);
    const fs::path destino = carpeta / "libro.xlsx";
    escribir(destino, "previo");
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(tubo[0]);
      std::signal(senal, SIG_DFL);  // even when the test runs with it ignored
      try {
        ArchivoTemporal temporal(destino);
        escribir_todo(temporal.fd(), "a medias", 8);
        const char listo = 1;
        if (::write(tubo[1], &listo, 1) != 1) ::_exit(4);
        for (;;) ::pause();
      } catch (...) {
        ::_exit(3);
      }
    }
    ::close(tubo[1]);
    char listo = 0;
    ASSERT_EQ(::read(tubo[0], &listo, 1), 1) << senal;
    ::close(tubo[0]);
    EXPECT_EQ(_nombres(carpeta).size(), 2u) << senal;
    ::kill(hijo, senal);
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == senal) << senal;
    EXPECT_EQ(_nombres(carpeta), std::vector<std::string>{"libro.xlsx"}) << senal;
    EXPECT_EQ(leer(destino), "previo") << senal;
  }
}

// A child that makes a temporary file of `destino`, says so through the pipe and waits to be killed.
pid_t _escritor_detenido(const fs::path& destino) {
  int tubo[2];
  if (::pipe(tubo) != 0) return -1;
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(tubo[0]);
    try {
      ArchivoTemporal temporal(destino);
      escribir_todo(temporal.fd(), "a medias", 8);
      const char listo = 1;
      if (::write(tubo[1], &listo, 1) != 1) ::_exit(4);
      for (;;) ::pause();
    } catch (...) {
      ::_exit(3);
    }
  }
  ::close(tubo[1]);
  char listo = 0;
  const bool ok = hijo > 0 && ::read(tubo[0], &listo, 1) == 1;
  ::close(tubo[0]);
  return ok ? hijo : -1;
}

// The temporary file of a run killed outright (SIGKILL, out of memory) is
// removed by the next writer of the same workbook; the file of a run still
// writing is not, nor files of other names or of other workbooks.
TEST(ArchivoTemporal, NextWriterRemovesOnlyTheFilesOfKilledRuns) {
  EntornoTemporal entorno;
  const fs::path carpeta = _carpeta(entorno);
  const fs::path destino = carpeta / "libro.xlsx";
  const pid_t muerto = _escritor_detenido(destino);
  ASSERT_GT(muerto, 0);
  ::kill(muerto, SIGKILL);
  ::waitpid(muerto, nullptr, 0);
  ASSERT_EQ(_nombres(carpeta).size(), 1u);  // SIGKILL leaves it behind
  const std::string abandonado = _nombres(carpeta)[0];
  const pid_t vivo = _escritor_detenido(destino);
  ASSERT_GT(vivo, 0);
  std::vector<std::string> del_vivo;
  for (const auto& n : _nombres(carpeta))
    if (n != abandonado) del_vivo.push_back(n);
  ASSERT_EQ(del_vivo.size(), 1u);
  const std::vector<std::string> ajenos = {".libro.xlsx.tmp-notas", ".otro.xlsx.tmp-0123abcd", "libro.xlsx.tmp-0123abcd"};
  for (const auto& n : ajenos) escribir(carpeta / n, "ajeno");

  {
    ArchivoTemporal temporal(destino);
    escribir_todo(temporal.fd(), "nuevo", 5);
    temporal.confirmar();
  }
  std::vector<std::string> esperados = ajenos;
  esperados.push_back(del_vivo[0]);
  esperados.push_back("libro.xlsx");
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(_nombres(carpeta), esperados);
  EXPECT_EQ(leer(destino), "nuevo");
  ::kill(vivo, SIGTERM);
  ::waitpid(vivo, nullptr, 0);
  esperados.erase(std::find(esperados.begin(), esperados.end(), del_vivo[0]));
  EXPECT_EQ(_nombres(carpeta), esperados);  // the live run cleaned up after itself
}

}  // namespace
}  // namespace zema
