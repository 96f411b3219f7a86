#include "intake/tabla.h"

#include <gtest/gtest.h>

#include "intake/conversiones.h"

namespace zema {
namespace {

TEST(Tabla, RowsColumnsAndCleaningInPlace) {
  Tabla t({"a", "b"});
  t.agregar_fila({" \"x\" ", "12.0"});
  t.agregar_fila({"y"});
  t.agregar_columna("c");
  ASSERT_EQ(t.num_filas(), 2u);
  EXPECT_EQ(t.celda(1, 1), "");
  EXPECT_EQ(t.celda(0, "c"), "");
  EXPECT_EQ(t.celda(0, "zz"), "");
  t.transformar_celdas([](std::string_view v) { return limpiar_texto(v); });
  EXPECT_EQ(t.celda(0, 0), "x");
  EXPECT_EQ(t.celda(0, 1), "12");
  t.fijar_celda(1, 2, "nuevo");
  t.fijar_celda(0, 2, t.celda(1, 2).substr(1));
  EXPECT_EQ(t.celda(1, 2), "nuevo");
  EXPECT_EQ(t.celda(0, 2), "uevo");
  EXPECT_EQ(t.indice_columna("b"), 1);
}

// A cell that does not fit the five-byte form (65 536 bytes or more, or lying
// 16 MiB or more past the start of its row) turns its column to wide references;
// every cell before and after it reads the same, also in a copy of the table.
TEST(Tabla, CellsPastTheCompactFormKeepTheirText) {
  Tabla t({"a", "b", "c"});
  const std::string largo(70'000, 'x'), enorme(17u << 20, 'y');
  t.agregar_fila({"1", "uno", "u"});
  t.agregar_fila({"2", largo, "d"});     // too long for the compact form
  t.agregar_fila({"3", enorme, "tres"});  // "tres" lies 17 MiB past the row's start
  t.agregar_fila({"4", "", "cuatro"});
  const Tabla copia = t;
  for (const Tabla* tabla : {static_cast<const Tabla*>(&t), &copia}) {
    ASSERT_EQ(tabla->num_filas(), 4u);
    EXPECT_EQ(tabla->celda(0, 1), "uno");
    EXPECT_EQ(tabla->celda(1, 1), largo);
    EXPECT_EQ(tabla->celda(2, 1), enorme);
    EXPECT_EQ(tabla->celda(2, 2), "tres");
    EXPECT_EQ(tabla->celda(3, 1), "");
    EXPECT_EQ(tabla->celda(3, 2), "cuatro");
    EXPECT_EQ(tabla->celda(3, 0), "4");
  }
}

TEST(TextoValor, CellsReadAsCleanedText) {
  EXPECT_EQ(texto_valor(Valor{}), "");
  EXPECT_EQ(texto_valor(Valor{2.0}), "2");
  EXPECT_EQ(texto_valor(Valor{int64_t{5}}), "5");
  EXPECT_EQ(texto_valor(Valor{true}), "True");
  EXPECT_EQ(texto_valor(Valor{std::string(" a ")}), "a");
}

}  // namespace
}  // namespace zema
