// Folder and file names beyond ASCII, as the analysts' report folders have them, through
// every way the program reaches a file; on Windows each passes UTF-8 <-> UTF-16.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "comun/entorno_prueba.h"
#include "plataforma/archivo_temporal.h"
#include "plataforma/archivos.h"

#ifdef ZEMA_WINDOWS
#include <windows.h>
#endif

namespace zema {
namespace {

namespace fs = std::filesystem;

std::string _leer_con_plataforma(const fs::path& ruta) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(abrir_para_leer(ruta), &std::fclose);
  if (!f) return "<no se abrió>";
  std::string r;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;) r.append(buffer, n);
  return r;
}

// Each name is created, listed back with the same UTF-8 text, written in one step,
// replaced, read and taken over by a temporary file put in place.
TEST(NombresUnicode, CreadosListadosLeidosYReemplazados) {
  const char* const NOMBRES[] = {
      "Reportes de crédito", "Año 2026", "ñandú 5€ ü", "comillas “tipográficas”", "fuera del plano 😀",
  };
  prueba::EntornoTemporal entorno;
  for (const char* nombre : NOMBRES) {
    SCOPED_TRACE(nombre);
    const fs::path carpeta = entorno.raiz / std::string(nombre);
    fs::create_directories(carpeta);
    const fs::path archivo = carpeta / (std::string(nombre) + ".txt");
    ASSERT_EQ(crear_con_contenido(archivo, "uno"), 0);
    EXPECT_EQ(crear_con_contenido(archivo, "otro"), EEXIST);
    bool listado = false;
    for (const auto& e : fs::directory_iterator(carpeta))
      listado |= e.path().filename().string() == std::string(nombre) + ".txt";
    EXPECT_TRUE(listado);
    EXPECT_EQ(_leer_con_plataforma(archivo), "uno");
    ASSERT_EQ(reemplazar_con_contenido(archivo, "dos"), 0);
    EXPECT_EQ(_leer_con_plataforma(fs::path(archivo.string())), "dos");

    const fs::path libro = carpeta / "Resultado_Validacion_ICC_20261130.xlsx";
    {
      ArchivoTemporal temporal(libro);
      escribir_todo(temporal.fd(), "libro nuevo", 11);
      escribir_en(temporal.fd(), "L", 1, 0);
      escribir_todo(temporal.fd(), "!", 1);
      temporal.confirmar();
    }
    EXPECT_EQ(prueba::leer(libro), "Libro nuevo!");
    size_t entradas = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(carpeta)) ++entradas;
    EXPECT_EQ(entradas, 2u);  // no temporary file left beside them
  }
}

#ifdef ZEMA_WINDOWS
// Excel keeps an open workbook without letting it be deleted or replaced: the replace
// retries, then reports the file as busy; the new file and the old one both stay.
TEST(NombresUnicode, ReemplazoDeUnLibroAbiertoEnOtroPrograma) {
  prueba::EntornoTemporal entorno;
  const fs::path destino = entorno.raiz / "Año" / "Resultado.xlsx";
  const fs::path nuevo = entorno.raiz / "Año" / "nuevo.xlsx";
  fs::create_directories(destino.parent_path());
  prueba::escribir(destino, "anterior");
  prueba::escribir(nuevo, "nuevo");
  const HANDLE abierto = ::CreateFileW(destino.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(abierto, INVALID_HANDLE_VALUE);
  EXPECT_EQ(reemplazar_archivo(nuevo, destino), EBUSY);
  ::CloseHandle(abierto);
  EXPECT_EQ(prueba::leer(destino), "anterior");
  EXPECT_EQ(prueba::leer(nuevo), "nuevo");
  EXPECT_EQ(reemplazar_archivo(nuevo, destino), 0);
  EXPECT_EQ(prueba::leer(destino), "nuevo");
}
#endif

}  // namespace
}  // namespace zema
