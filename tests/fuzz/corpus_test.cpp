// Replays the committed corpus of every fuzz target through the target's own
// entry, so that the cases fuzzing found (kept in the corpus once fixed) are
// checked by every build, GCC ones included. A failing file is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "comun/entorno_prueba.h"
#include "entradas_fuzz.h"

namespace zema {
namespace {

namespace fs = std::filesystem;

class CorpusFuzz : public ::testing::TestWithParam<fuzz::ObjetivoFuzz> {};

TEST_P(CorpusFuzz, EveryFileKeepsTheTargetsProperties) {
  const fuzz::ObjetivoFuzz& objetivo = GetParam();
  const fs::path carpeta = fs::path(ZEMA_DIR_CORPUS_FUZZ) / objetivo.nombre;
  ASSERT_TRUE(fs::is_directory(carpeta)) << carpeta;
  std::vector<fs::path> archivos;
  for (const auto& e : fs::directory_iterator(carpeta))
    if (e.is_regular_file()) archivos.push_back(e.path());
  std::sort(archivos.begin(), archivos.end());
  EXPECT_FALSE(archivos.empty()) << carpeta;
  for (const fs::path& archivo : archivos) {
    const std::string datos = prueba::leer(archivo);
    try {
      objetivo.entrada(datos);
    } catch (const std::exception& e) {
      ADD_FAILURE() << archivo.filename() << ": " << e.what();
    } catch (...) {
      ADD_FAILURE() << archivo.filename() << ": excepción desconocida";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Objetivos, CorpusFuzz, ::testing::ValuesIn(fuzz::OBJETIVOS_FUZZ),
                         [](const ::testing::TestParamInfo<fuzz::ObjetivoFuzz>& info) {
                           return std::string(info.param.nombre);
                         });

}  // namespace
}  // namespace zema
