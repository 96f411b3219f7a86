/*
 * Checks the SHA-256 hasher against published vectors on both of its paths, chosen by the
 * constructor flag, and checks the one-call sha256_hex. Random data with lengths around the
 * padding edges, fed in random-sized pieces, must give the same digest as a single whole append.
 * huella_archivo must report a file's size and digest and throw system_error with ENOENT for a
 * missing file. It must also throw HuellaInterrumpida once its stop flag is raised.
 */
#include "nucleo/sha256.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <system_error>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zema {
namespace {

namespace fs = std::filesystem;

// Published test vectors, through the processor's instructions and the portable rounds.
TEST(Sha256, KnownVectors) {
  static const struct {
    std::string texto;
    const char* hex;
  } casos[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& caso : casos)
    for (bool cpu : {true, false}) {
      Sha256 h(cpu);
      h.agregar(caso.texto);
      EXPECT_EQ(h.terminar_hex(), caso.hex) << caso.texto.size() << " bytes, cpu " << cpu;
    }
  EXPECT_EQ(sha256_hex("abc"), casos[1].hex);
}

// Lengths around the 55/56/64-byte padding edges, fed whole or in uneven parts.
TEST(Sha256, AnySplitAndEitherPathGiveTheSameDigest) {
  // A fixed seed makes the data and the piece sizes the same on every run.
  std::mt19937 azar(7);
  // A 55-byte message still fits its 0x80 byte and its 8-byte length in one 64-byte block; 56
  // bytes need a second block.
  for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 4097}) {
    std::string datos(n, '\0');
    for (char& c : datos) c = static_cast<char>(azar());
    Sha256 entero(false);
    entero.agregar(datos);
    const std::string esperado = entero.terminar_hex();
    Sha256 partes(true);
    for (size_t i = 0; i < n;) {
      // Pieces of 0 to 69 bytes, capped by what remains, so some appends are empty and others
      // cross block boundaries.
      const size_t k = std::min<size_t>(n - i, azar() % 70);
      partes.agregar(datos.data() + i, k);
      i += k;
    }
    EXPECT_EQ(partes.terminar_hex(), esperado) << n;
  }
}

TEST(Sha256, FileSizeAndDigest) {
  // The process id keeps test processes running at once from sharing one file.
  const fs::path ruta = fs::temp_directory_path() / fmt::format("zema_sha_{}.txt", ::getpid());
  const std::string contenido = std::string(3 << 20, 'x') + "fin";
  std::ofstream(ruta, std::ios::binary) << contenido;
  const HuellaArchivo h = huella_archivo(ruta);
  EXPECT_EQ(h.tamano, contenido.size());
  EXPECT_EQ(h.sha256, sha256_hex(contenido));
  fs::remove(ruta);
  try {
    huella_archivo(ruta);
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) {
    // After the removal, the missing file must show up as ENOENT, not as an empty digest.
    EXPECT_EQ(e.code().value(), ENOENT);
  }
}

// A run that stops stops the hashing of its inputs too: a device that never
// ends is given up on as soon as the flag is raised.
TEST(Sha256, HashingStopsWhenAskedTo) {
  std::atomic<bool> parar{false};
  std::thread deteniendo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    parar = true;
  });
  // /dev/zero never ends, so only the flag raised after 50 ms can stop the call.
  EXPECT_THROW(huella_archivo("/dev/zero", &parar), HuellaInterrumpida);
  deteniendo.join();
}

}  // namespace
}  // namespace zema
