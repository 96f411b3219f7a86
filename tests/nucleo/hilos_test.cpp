#include "nucleo/hilos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zema {
namespace {

// Every task runs exactly once, whatever the number of tasks and threads.
TEST(RepartirTareas, RunsEveryTaskOnce) {
  for (const size_t n : {0, 1, 2, 5, 100})
    for (const unsigned hilos : {0u, 1u, 2u, 8u}) {
      std::vector<std::atomic<int>> veces(n);
      repartir_tareas(n, hilos, [&](size_t i) { ++veces[i]; });
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(veces[i].load(), 1) << n << " " << hilos << " " << i;
    }
}

TEST(RepartirTareas, OneThreadIsTheCallerInOrder) {
  std::vector<size_t> orden;
  std::vector<std::thread::id> hilos;
  repartir_tareas(6, 1, [&](size_t i) {
    orden.push_back(i);
    hilos.push_back(std::this_thread::get_id());
  });
  EXPECT_EQ(orden, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(hilos, std::vector<std::thread::id>(6, std::this_thread::get_id()));
}

// Two tasks that each wait for the other to begin end only when they run at once.
TEST(RepartirTareas, TwoThreadsRunTwoTasksAtOnce) {
  std::mutex m;
  std::condition_variable cambio;
  int empezadas = 0;
  std::atomic<int> juntas{0};
  repartir_tareas(2, 2, [&](size_t) {
    std::unique_lock bloqueo(m);
    ++empezadas;
    cambio.notify_all();
    if (cambio.wait_for(bloqueo, std::chrono::seconds(20), [&] { return empezadas == 2; })) ++juntas;
  });
  EXPECT_EQ(juntas.load(), 2);
}

// The exception rethrown is that of the lowest task that threw, as in a loop in
// order; on one thread the tasks after it do not run.
TEST(RepartirTareas, RethrowsTheFirstFailureInTaskOrder) {
  for (const unsigned hilos : {1u, 2u, 4u}) {
    std::vector<std::atomic<int>> veces(20);
    try {
      repartir_tareas(20, hilos, [&](size_t i) {
        ++veces[i];
        if (i == 3 || i == 7) throw std::runtime_error("tarea " + std::to_string(i));
      });
      ADD_FAILURE() << hilos << ": no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "tarea 3") << hilos;
    }
    for (size_t i = 0; i <= 3; ++i) EXPECT_EQ(veces[i].load(), 1) << hilos << " " << i;
    if (hilos == 1) {
      for (size_t i = 4; i < 20; ++i) EXPECT_EQ(veces[i].load(), 0) << i;
    }
  }
}

TEST(EnSegundoPlano, GivesTheResultFromAnotherThread) {
  const std::thread::id llamador = std::this_thread::get_id();
  auto tarea = en_segundo_plano([] { return std::this_thread::get_id(); });
  EXPECT_TRUE(tarea.iniciada());
  EXPECT_NE(tarea.obtener(), llamador);
  EXPECT_FALSE(tarea.iniciada());

  auto texto = en_segundo_plano([] { return std::string(1000, 'x'); });
  EXPECT_EQ(texto.obtener(), std::string(1000, 'x'));
  EXPECT_FALSE(EnSegundoPlano<int>().iniciada());
}

TEST(EnSegundoPlano, RethrowsTheTaskExceptionInObtener) {
  auto tarea = en_segundo_plano([]() -> int { throw std::invalid_argument("sin datos"); });
  EXPECT_THROW(tarea.obtener(), std::invalid_argument);
  bool corrio = false;
  auto vacia = en_segundo_plano([&] { corrio = true; });
  vacia.obtener();
  EXPECT_TRUE(corrio);
}

// A task left without `obtener` is waited for when its object goes, also when
// another task takes its place.
TEST(EnSegundoPlano, DestructionAndReplacementWaitForTheTask) {
  std::atomic<bool> hechas[3] = {false, false, false};
  const auto lenta = [&](int i) {
    return [&hechas, i] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      hechas[i] = true;
    };
  };
  {
    auto tarea = en_segundo_plano(lenta(0));
  }
  EXPECT_TRUE(hechas[0]);
  EnSegundoPlano<void> tarea = en_segundo_plano(lenta(1));
  tarea = en_segundo_plano(lenta(2));
  EXPECT_TRUE(hechas[1]);
  tarea.obtener();
  EXPECT_TRUE(hechas[2]);
}

}  // namespace
}  // namespace zema
