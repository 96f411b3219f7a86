/*
 * Tests how the intake finds report files in a chosen folder: the fixed list of ICC keys and the
 * supported extensions, the ICC lookup that looks only at the direct entries of one folder, and
 * the ISC lookup that also walks subfolders. Each case builds its files in a CarpetaTemporal of
 * its own and calls a lookup with that folder's path. It then compares the result with the full
 * path it expects, or with the empty string when nothing should be found.
 */
#include "intake/archivos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zema {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the test temporary directory, removed at the end.
class CarpetaTemporal {
public:
  CarpetaTemporal() {
    // Shared by every instance in the process, so two folders made in one run never get the same
    // name; the process id keeps separate runs apart.
    static std::atomic<int> contador{0};
    ruta_ = fs::path(testing::TempDir()) /
            ("zema_archivos_" + std::to_string(::getpid()) + "_" + std::to_string(contador++));
    // Clears anything an earlier run with the same process id left there, so each case starts from
    // an empty folder.
    fs::remove_all(ruta_);
    fs::create_directories(ruta_);
  }
  ~CarpetaTemporal() {
    // The error_code overload keeps the destructor from throwing when the removal fails.
    std::error_code ec;
    fs::remove_all(ruta_, ec);
  }
  const fs::path& ruta() const { return ruta_; }
  // Creates every missing parent, so "sub/ICC_Credito.txt" gives a file one level down; the
  // one-byte content only makes the file exist.
  fs::path archivo(const std::string& relativa) const {
    const fs::path p = ruta_ / relativa;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p;
  }

private:
  fs::path ruta_;
};

TEST(ArchivosIcc, AdditionalFilesAreTheNonMainOnesInListOrder) {
  ListaArchivos adicionales;
  // Rebuilds the additional list by filtering the full one, so the check holds only if
  // ARCHIVOS_ICC_ADICIONALES keeps the full list's order; 10 keys less 4 main ones leave 6.
  for (const auto& par : ARCHIVOS_ICC)
    if (!ARCHIVOS_ICC_PRINCIPALES.count(par.first)) adicionales.push_back(par);
  EXPECT_EQ(adicionales, ARCHIVOS_ICC_ADICIONALES);
  EXPECT_EQ(ARCHIVOS_ICC.size(), 10u);
  EXPECT_EQ(ARCHIVOS_ICC_PRINCIPALES.size(), 4u);
  // Extension matching ignores letter case but not the extension itself: ".XLSX" passes, while
  // ".xls" and the empty extension do not.
  EXPECT_TRUE(es_extension_soportada(".XLSX"));
  EXPECT_FALSE(es_extension_soportada(".xls"));
  EXPECT_FALSE(es_extension_soportada(""));
}

TEST(BuscarArchivoIcc, MatchesNameWithoutExtensionInAnyCaseWithSupportedExtension) {
  static const struct {
    const char* nombre;
    std::vector<std::string> archivos;
    std::vector<std::string> carpetas;
    std::string clave;
    std::string esperado;  // file name found, or empty
  } casos[] = {
      {"mayusculas", {"ICC_CREDITO.TXT"}, {}, "icc_credito", "ICC_CREDITO.TXT"},
      {"csv", {"icc_credito.csv"}, {}, "icc_credito", "icc_credito.csv"},
      {"clave con espacios y mayusculas", {"icc_persona.tsv"}, {}, "  ICC_Persona ", "icc_persona.tsv"},
      {"sufijo en el nombre", {"ICC_Credito_2024.txt"}, {}, "icc_credito", ""},
      {"extension doble", {"ICC_Credito.txt.bak"}, {}, "icc_credito", ""},
      {"extension no soportada", {"ICC_Credito.xls", "ICC_Credito"}, {}, "icc_credito", ""},
      {"carpeta con el nombre", {}, {"ICC_Credito.txt"}, "icc_credito", ""},
      {"subcarpeta no cuenta", {"sub/ICC_Credito.txt"}, {}, "icc_credito", ""},
      {"dos candidatos: el menor nombre", {"icc_credito.csv", "ICC_Credito.txt"}, {}, "icc_credito",
       "ICC_Credito.txt"},
      {"otra clave", {"ICC_Credito.txt", "ICC_Analista.xlsx"}, {}, "icc_analista", "ICC_Analista.xlsx"},
  };
  // Worked tie: "ICC_Credito.txt" beats "icc_credito.csv" because byte order puts the capital I
  // (0x49) before the lowercase i (0x69). The key is trimmed and compared without case, as "
  // ICC_Persona " shows.
  for (const auto& caso : casos) {
    CarpetaTemporal carpeta;
    for (const auto& a : caso.archivos) carpeta.archivo(a);
    // A folder named like a report is never a candidate.
    for (const auto& c : caso.carpetas) fs::create_directories(carpeta.ruta() / c);
    const std::string esperado = caso.esperado.empty() ? "" : (carpeta.ruta() / caso.esperado).string();
    EXPECT_EQ(buscar_archivo_icc(carpeta.ruta().string(), caso.clave), esperado) << caso.nombre;
  }
}

TEST(BuscarArchivoIcc, LinkToFileCountsAndMissingFolderGivesEmpty) {
  CarpetaTemporal carpeta;
  const fs::path destino = carpeta.archivo("datos/origen.txt");
  // The link's own name is the one matched and returned, not the name of its target.
  fs::create_symlink(destino, carpeta.ruta() / "ICC_Obligacion.txt");
  EXPECT_EQ(buscar_archivo_icc(carpeta.ruta().string(), "icc_obligacion"),
            (carpeta.ruta() / "ICC_Obligacion.txt").string());
  EXPECT_EQ(buscar_archivo_icc("", "icc_obligacion"), "");
  EXPECT_EQ(buscar_archivo_icc((carpeta.ruta() / "no_existe").string(), "icc_obligacion"), "");
  // A path that names a file rather than a folder finds nothing and does not fail.
  EXPECT_EQ(buscar_archivo_icc(destino.string(), "icc_obligacion"), "");
}

TEST(BuscarArchivoIsc, DirectEntryThenShallowestThenSmallestPath) {
  static const struct {
    const char* nombre;
    std::vector<std::string> archivos;
    std::string esperado;
  } casos[] = {
      {"entrada directa", {"a/ISC_Saldos.txt", "isc_saldos.xlsx"}, "isc_saldos.xlsx"},
      {"la menos profunda", {"a/b/ISC_Saldos.txt", "z/ISC_Saldos.csv"}, "z/ISC_Saldos.csv"},
      {"empate: menor ruta en minusculas", {"B/isc_saldos.txt", "a/ISC_SALDOS.txt"}, "a/ISC_SALDOS.txt"},
      {"ninguno", {"a/ISC_Saldos_2024.txt", "ISC_Saldos.pdf"}, ""},
  };
  // In the tie case the comparison is on lowered paths: "a/isc_saldos.txt" sorts before
  // "b/isc_saldos.txt", although plain byte order would put "B/" first.
  for (const auto& caso : casos) {
    CarpetaTemporal carpeta;
    for (const auto& a : caso.archivos) carpeta.archivo(a);
    const std::string esperado = caso.esperado.empty() ? "" : (carpeta.ruta() / caso.esperado).string();
    EXPECT_EQ(buscar_archivo_isc(carpeta.ruta().string()), esperado) << caso.nombre;
  }
}

TEST(BuscarArchivoIsc, DoesNotFollowLinkedFoldersNorMissingFolders) {
  CarpetaTemporal carpeta, otra;
  otra.archivo("ISC_Saldos.txt");
  // The only ISC file sits behind a linked folder, so the first search must come back empty.
  fs::create_directory_symlink(otra.ruta(), carpeta.ruta() / "enlace");
  EXPECT_EQ(buscar_archivo_isc(carpeta.ruta().string()), "");
  carpeta.archivo("x/y/ISC_Saldos.txt");
  // Once a real copy exists two levels down, it is found through ordinary folders.
  EXPECT_EQ(buscar_archivo_isc(carpeta.ruta().string()), (carpeta.ruta() / "x/y/ISC_Saldos.txt").string());
  EXPECT_EQ(buscar_archivo_isc((carpeta.ruta() / "nada").string()), "");
}

}  // namespace
}  // namespace zema
