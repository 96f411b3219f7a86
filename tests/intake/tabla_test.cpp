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

TEST(TextoValor, CellsReadAsCleanedText) {
  EXPECT_EQ(texto_valor(Valor{}), "");
  EXPECT_EQ(texto_valor(Valor{2.0}), "2");
  EXPECT_EQ(texto_valor(Valor{int64_t{5}}), "5");
  EXPECT_EQ(texto_valor(Valor{true}), "True");
  EXPECT_EQ(texto_valor(Valor{std::string(" a ")}), "a");
}

}  // namespace
}  // namespace zema
