#include "rules/campos_credito.h"

#include <gtest/gtest.h>

#include "comun/reglas_prueba.h"

namespace zema {
namespace {

using prueba::ejecutar_paso;
using prueba::reglas_de;

TEST(CamposCredito, DuplicateIdentifiersGiveOneFindingEachBeforeThePass) {
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_credito({{{"id_credito", "C1"}}, {{"id_credito", "C2"}}, {{"id_credito", "C1"}},
                                         {{"id_credito", ""}}, {{"id_credito", "C1"}}, {{"id_credito", ""}}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  const FiltroReglas sin_filtro;
  Hallazgos h(sin_filtro);
  duplicados_credito(e, h);
  ASSERT_EQ(reglas_de(h.credito), (std::vector<std::string>{"01.001.032", "01.001.032"}));
  EXPECT_EQ(h.credito[0].registro, "C1");
  EXPECT_EQ(h.credito[0].valor, "C1");
  EXPECT_EQ(h.credito[0].valor_esperado, "Único");
  EXPECT_EQ(h.credito[1].registro, "");
}

TEST(CamposCredito, NegativeAmountsInTableOrderWithTwoDecimals) {
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_credito(
      {{{"id_credito", "C1"}, {"saldo", "-0.004"}, {"provision", "-1"}, {"dias_mora_interes", "-3"}}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  const auto f = ejecutar_paso(e, paso_no_negativos_primero);
  ASSERT_EQ(reglas_de(f), (std::vector<std::string>{"01.001.037", "01.001.063", "01.001.104"}));
  EXPECT_EQ(f[0].detalle, "provision no puede ser negativo");
  EXPECT_EQ(f[1].campo, "dias_mora_interes");
  EXPECT_EQ(f[2].valor, "-0.00");
  EXPECT_EQ(f[2].registro, "C1");
}

TEST(CamposCredito, OriginalAmountMustBePositive) {
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_credito({{{"mto_original", ""}}, {{"mto_original", "0.01"}}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  const auto f = ejecutar_paso(e, paso_monto_original, 0);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].valor, "0.00");
  EXPECT_TRUE(ejecutar_paso(e, paso_monto_original, 1).empty());
}

TEST(Hallazgos, DisabledCodesAreNeverStored) {
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_credito({{{"saldo", "-1"}, {"provision", "-1"}}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  const FiltroReglas filtro({"01.001.104", "01.001.03*"}, reglas_declaradas());
  Hallazgos h(filtro);
  pasada_credito(e, h, 0, 1);
  for (const auto& f : h.credito) {
    EXPECT_NE(f.regla, "01.001.104");
    EXPECT_FALSE(f.regla.starts_with("01.001.03")) << f.regla;
  }
}

}  // namespace
}  // namespace zema
