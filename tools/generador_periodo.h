#pragma once
// Synthetic period folders for benchmarks: report files with realistic,
// deterministic values (same rows and seed give the same bytes).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zema {

// The 73 columns of the credit file, in file order.
extern const std::vector<std::string> COLUMNAS_CREDITO_GENERADAS;

// What to generate: the folder, the number of credits and the seed.
struct OpcionesPeriodo {
  std::filesystem::path carpeta;
  size_t creditos = 1000;
  uint64_t semilla = 20240131;
};

// Writes ICC_Credito.txt into the folder: pipe-delimited, a header line, one
// line per credit, text fields in double quotes. Returns the file's path.
// The file appears complete or not at all (written beside it, then renamed).
std::filesystem::path escribir_icc_credito(const OpcionesPeriodo& opciones);

// Writes every file of the period that the generator knows, creating the folder.
std::vector<std::filesystem::path> generar_periodo(const OpcionesPeriodo& opciones);

}  // namespace zema
