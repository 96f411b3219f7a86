#pragma once
// Synthetic period folders for benchmarks: report files with realistic,
// deterministic values (same rows and seed give the same bytes). Columns, types
// and quoting come from estructura.json; codes from catalogos.json; accounts
// from cuentas_muc.json. A month passes every rule but for the faults planted
// on purpose: one in about twenty credits, and some credits of debtors with
// several credits reported without the class their worst credit gives them; a
// month of systematic faults (fallas_sistematicas) has findings on nearly every
// record. The sources under generador/ write one file each.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zema {


// Version of the generated data: benchmarks keep their generated folders under
// a name that carries it, so a change of the generator regenerates them.
inline constexpr int VERSION_GENERADOR = 4;

// What to generate: the folder, the number of credits, the seed and, optionally,
// the folder of the previous period (same credits mostly continuing).
struct OpcionesPeriodo {
  std::filesystem::path carpeta;
  size_t creditos = 1000;
  uint64_t semilla = 20240131;
  // Empty: no previous period is written.
  std::filesystem::path carpeta_anterior;
  // Share of credits (0 to 1) that carry one planted fault each; 0 writes a month
  // without findings, contagion included.
  double tasa_fallas = 0.05;
  // A month full of systematic faults, as a careless export writes it: every field of
  // every file (both months) in double quotes and, in the current month, faults that
  // put findings on nearly every record: dates dd/mm/yyyy and the account of another
  // loan group in every credit, a required field left blank in every person, the
  // currency of the credit differing on many credit-person relations. The faults of
  // tasa_fallas are planted as well.
  bool fallas_sistematicas = false;
  // Folder holding estructura.json, catalogos.json and cuentas_muc.json.
  std::filesystem::path dir_referencia = ZEMA_DIR_REFERENCIA_GENERADOR;
};

// Cut-off dates (yyyymmdd) of the generated current and previous periods.
inline constexpr int64_t FECHA_CORTE_GENERADA = 20240131;
inline constexpr int64_t FECHA_CORTE_ANTERIOR_GENERADA = 20231231;

// Writes ICC_Credito.txt into the folder: pipe-delimited, a header line, one
// line per credit, text fields in double quotes. Returns the file's path.
// The file appears complete or not at all (written beside it, then renamed).
std::filesystem::path escribir_icc_credito(const OpcionesPeriodo& opciones);

// Writes the ten ICC files and ISC_Saldos.txt of the period (and of the previous
// period when asked), creating the folders. Returns the paths written, the
// previous ISC_Saldos last. The ledger holds every account of the chart, its
// parents adding up its children, the current month opening with the previous
// month's closing balances and its portfolio and obligation accounts agreeing
// with the ICC files. Throws std::runtime_error when the reference files lack
// what a month needs, for no credits or for a fault rate outside 0 to 1.
std::vector<std::filesystem::path> generar_periodo(const OpcionesPeriodo& opciones);

}  // namespace zema
