/*
 * Checks the two helpers behind the summary sheet. combinar_campos_resumen merges several field
 * lists into one. construir_resumen folds the four finding lists handed to it into one row per
 * file and rule, with a count, a description and the merged fields. In the cases shown, rows come
 * out by descending count, and ties fall in code-point order of the file name.
 */
#include "ejecucion/validacion_icc.h"

#include <gtest/gtest.h>


namespace zema {
namespace {

// Only file, rule, field and detail vary; the record, value and expected value are fixed, so rows
// differ just where the summary groups them. The detail is what the summary shows as description
// for a rule absent from the official wordings.
FilaInconsistencia _fila(const std::string& archivo, const std::string& regla, const std::string& campo,
                         const std::string& detalle = "detalle") {
  return fila_inconsistencia(archivo, "1", regla, campo, "v", "e", detalle);
}

TEST(CombinarCamposResumen, DistinctPiecesInOrderOfFirstAppearance) {
  EXPECT_EQ(combinar_campos_resumen({"saldo", "saldo, provision", "interes_corriente/interes_vencidos"}),
            "saldo, provision, interes_corriente/interes_vencidos");
  // Pieces are split on commas, trimmed, stripped of quotes and dropped when empty, so the quoted
  // b repeats the earlier b and disappears.
  EXPECT_EQ(combinar_campos_resumen({" , a,,b ", "\"b\"", ""}), "a, b");
  EXPECT_EQ(combinar_campos_resumen({}), "");
}

TEST(ConstruirResumen, SortsByCountThenCodePointAndUsesOfficialWording) {
  ListaHallazgos credito, persona, cruces, otras;
  for (int i = 0; i < 3; ++i) persona.push_back(_fila("ICC_Persona", "01.003.002", "nombre", "primero"));
  for (int i = 0; i < 3; ++i) credito.push_back(_fila("ICC_Credito", "01.001.005", i ? "saldo, provision" : "saldo"));
  for (int i = 0; i < 4; ++i) cruces.push_back(_fila("ICC_Analista", "ESTRUCTURA_TIPO_DATO", "nombre", "propio"));
  for (int i = 0; i < 3; ++i) otras.push_back(_fila("icc_linea_credito", "ESTRUCTURA_CONFIG", "archivo"));
  const std::map<std::string, std::string> oficiales = {{"01.001.005", "Descripción oficial"}};
  const TablaValores r = construir_resumen({&credito, &persona, &cruces, &otras}, oficiales);
  ASSERT_EQ(r.columnas, (std::vector<std::string>{"Archivo", "Regla", "Descripción", "Campo", "Cantidad"}));
  // Four groups: ICC_Analista has 4 findings and leads. The other three tie at 3 and follow in
  // code-point order, where uppercase ICC_Credito and ICC_Persona precede lowercase
  // icc_linea_credito.
  ASSERT_EQ(r.filas.size(), 4u);
  EXPECT_EQ(std::get<std::string>(r.filas[0][0]), "ICC_Analista");
  EXPECT_EQ(std::get<std::string>(r.filas[0][2]), "propio");
  EXPECT_EQ(std::get<int64_t>(r.filas[0][4]), 4);
  EXPECT_EQ(std::get<std::string>(r.filas[1][0]), "ICC_Credito");
  EXPECT_EQ(std::get<std::string>(r.filas[1][2]), "Descripción oficial");
  // The first credit finding names only saldo and the next two add provision, so the merged list
  // is saldo then provision.
  EXPECT_EQ(std::get<std::string>(r.filas[1][3]), "saldo, provision");
  EXPECT_EQ(std::get<std::string>(r.filas[2][0]), "ICC_Persona");
  EXPECT_EQ(std::get<std::string>(r.filas[2][2]), "primero");
  EXPECT_EQ(std::get<std::string>(r.filas[3][0]), "icc_linea_credito");
}

// Findings of two rules interleaved, record by record, as the record rules give
// them: each rule keeps its own fields in order of first appearance.
TEST(ConstruirResumen, InterleavedRulesKeepTheirOwnFields) {
  ListaHallazgos credito, vacia;
  for (const auto& [regla, campo] : std::vector<std::pair<std::string, std::string>>{
           {"A", "f1"}, {"B", "f2"}, {"A", "f2"}, {"A", "f1"}, {"B", "f1"}, {"A", ""}, {"A", "f3"}, {"B", "f2"}})
    credito.push_back(_fila("ICC_Credito", regla, campo));
  // The three other lists are empty, since construir_resumen always takes four.
  const TablaValores r = construir_resumen({&credito, &vacia, &vacia, &vacia}, {});
  ASSERT_EQ(r.filas.size(), 2u);
  EXPECT_EQ(std::get<std::string>(r.filas[0][1]), "A");
  EXPECT_EQ(std::get<std::string>(r.filas[0][3]), "f1, f2, f3");
  // A has five findings: the one with an empty field still counts but adds no field, and the
  // repeated f1 adds nothing.
  EXPECT_EQ(std::get<int64_t>(r.filas[0][4]), 5);
  EXPECT_EQ(std::get<std::string>(r.filas[1][1]), "B");
  EXPECT_EQ(std::get<std::string>(r.filas[1][3]), "f2, f1");
  EXPECT_EQ(std::get<int64_t>(r.filas[1][4]), 3);
}

TEST(ConstruirResumen, NoFindingsGivesColumnsOnly) {
  ListaHallazgos vacia;
  const TablaValores r = construir_resumen({&vacia, &vacia, &vacia, &vacia}, {});
  EXPECT_EQ(r.columnas.size(), 5u);
  EXPECT_TRUE(r.filas.empty());
}

}  // namespace
}  // namespace zema
