#include "nucleo/tabla.h"

#include <gtest/gtest.h>

#include <functional>

#include "nucleo/conversiones.h"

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

// Rows whose cells lie one after another keep the two-byte cells; any change
// or row that breaks the layout moves the table to cells column by column, and
// every cell reads as before, also in a copy.
TEST(Tabla, CellsInRowOrderAndEveryWayOutOfIt) {
  using Filas = std::vector<std::vector<std::string>>;
  const Filas base = {{"1", "", "uno"}, {"22", "dos", ""}, {"", "", ""}, {"4", "cuatro", "c"}};
  const std::string largo(70'000, 'x');
  static const struct Caso {
    const char* nombre;
    std::function<void(Tabla&, Filas&)> cambio;
    bool contigua;
  } casos[] = {
      {"sin cambios", [](Tabla&, Filas&) {}, true},
      {"fila corta", [](Tabla& t, Filas& f) { t.agregar_fila({"5"}); f.push_back({"5", "", ""}); }, true},
      {"la misma celda fijada", [](Tabla& t, Filas&) { t.fijar_celda(1, 1, t.celda(1, 1)); }, true},
      {"celda fijada", [](Tabla& t, Filas& f) { t.fijar_celda(1, 1, "otro"); f[1][1] = "otro"; }, false},
      {"celda acortada", [](Tabla& t, Filas& f) { t.fijar_celda(3, 1, t.celda(3, 1).substr(2)); f[3][1] = "atro"; }, false},
      {"celda vaciada", [](Tabla& t, Filas& f) { t.fijar_celda(0, 2, ""); f[0][2] = ""; }, false},
      {"columna agregada",
       [](Tabla& t, Filas& f) {
         t.agregar_columna("d");
         for (auto& fila : f) fila.push_back("");
       },
       false},
      {"fila de celdas de otras filas",
       [](Tabla& t, Filas& f) {
         t.agregar_fila({t.celda(3, 1), t.celda(0, 0), t.celda(1, 0)});
         f.push_back({"cuatro", "1", "22"});
       },
       false},
      {"fila de más de 64 KiB",
       [largo](Tabla& t, Filas& f) {
         t.agregar_fila({"6", largo, "seis"});
         f.push_back({"6", largo, "seis"});
       },
       false},
  };
  for (const Caso& caso : casos) {
    Tabla t({"a", "b", "c"});
    Filas esperadas = base;
    for (const auto& fila : base) t.agregar_fila(std::vector<std::string_view>(fila.begin(), fila.end()));
    ASSERT_TRUE(t.celdas_contiguas());
    caso.cambio(t, esperadas);
    EXPECT_EQ(t.celdas_contiguas(), caso.contigua) << caso.nombre;
    t.agregar_fila({"7", "siete", ""});
    esperadas.push_back({"7", "siete", ""});
    const Tabla copia = t;
    for (const Tabla* tabla : {static_cast<const Tabla*>(&t), &copia}) {
      ASSERT_EQ(tabla->num_filas(), esperadas.size()) << caso.nombre;
      for (size_t f = 0; f < esperadas.size(); ++f)
        for (size_t c = 0; c < esperadas[f].size(); ++c)
          EXPECT_EQ(tabla->celda(f, c), esperadas[f][c]) << caso.nombre << " fila " << f << " columna " << c;
    }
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
