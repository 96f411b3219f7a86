/*
 * Tests the open hash map, the string-view set and the pair-keyed table through their insertar,
 * contains and buscar calls. The map starts with no reserved space, so 5001 insertions make it
 * grow several times, and the test then checks that every key still finds its own value. insertar
 * returns a reference to the value and whether the key was new, and a second insertar of a known
 * key reports it as known.
 */
#include "rules/tabla_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zema {
namespace {

TEST(TablaHash, KeepsEveryKeyThroughGrowthAndTellsNewFromKnown) {
  std::vector<std::string> claves;
  // 7919 shares no factor with 100000, so i*7919 % 100000 is distinct for every i below 5000 and
  // all keys are unique; for example, i=13 gives 102947 % 100000 = 2947, which is "C2947".
  for (int i = 0; i < 5000; ++i) claves.push_back("C" + std::to_string(i * 7919 % 100000));
  // The empty key is added too, and it must count as a key of its own.
  claves.push_back("");
  MapaTextos<int> mapa;  // no reservation: it grows from its first slots
  for (size_t i = 0; i < claves.size(); ++i) {
    // valor refers into the map, so assigning to it stores the key's index.
    const auto [valor, nuevo] = mapa.insertar(claves[i]);
    ASSERT_TRUE(nuevo) << claves[i];
    valor = static_cast<int>(i);
  }
  EXPECT_EQ(mapa.size(), claves.size());
  for (size_t i = 0; i < claves.size(); ++i) {
    ASSERT_TRUE(mapa.contains(claves[i])) << claves[i];
    EXPECT_EQ(*mapa.buscar(claves[i]), static_cast<int>(i)) << claves[i];
    EXPECT_FALSE(mapa.insertar(claves[i]).second) << claves[i];
  }
  // The modulo keeps every number below 100000, so "C100000" can never have been inserted.
  EXPECT_FALSE(mapa.contains("C100000"));
  EXPECT_FALSE(mapa.contains(" "));

  ConjuntoVistas vacio;
  EXPECT_FALSE(vacio.contains(""));
  EXPECT_TRUE(vacio.insertar(""));
  EXPECT_FALSE(vacio.insertar(""));
  EXPECT_TRUE(vacio.contains(""));

  // Both {"C1","P1"} and {"C1P","1"} join to "C1P1", so these lines check that a pair key keeps
  // its two parts apart. A new entry starts at 0, so two increments leave 2.
  TablaHash<std::pair<std::string_view, std::string_view>, int, HashParTextos> pares;
  ++pares.insertar({"C1", "P1"}).first;
  ++pares.insertar({"C1", "P1"}).first;
  ++pares.insertar({"C1P", "1"}).first;
  EXPECT_EQ(*pares.buscar({"C1", "P1"}), 2);
  EXPECT_EQ(*pares.buscar({"C1P", "1"}), 1);
  EXPECT_EQ(pares.buscar({"P1", "C1"}), nullptr);
}

}  // namespace
}  // namespace zema
