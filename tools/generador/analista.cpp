// ICC_Analista: the credit analysts the credits name.
#include "generador/archivos.h"
#include "generador/azar.h"
#include "generador/escritura.h"
#include "generador/identificadores.h"

namespace zema::generador {

namespace {

// One analyst row: its seed and its zero-based number, from which id_analista is built.
struct FilaAnalista {
  uint64_t semilla = 0;
  size_t numero = 0;
};

}  // namespace

// The period argument is unused, so both months get the same rows for a given model.
std::filesystem::path escribir_analistas(const Modelo& m, const std::filesystem::path& carpeta, int) {
  Emisores<FilaAnalista> e;
  using F = const FilaAnalista&;
  using C = Celda&;
  e["id_analista"] = [](F f, C c) { c.texto(id_analista(static_cast<int64_t>(f.numero))); };
  e["id_tipo_documento"] = [](F, C c) { c.entero(1); };
  e["nombre"] = [](F f, C c) {
    Azar a(f.semilla);
    c.texto(nombre_persona(a));
  };
  // The lowest bit of the seed picks 1 or 2.
  e["id_genero"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 2)); };
  return escribir_archivo<FilaAnalista>(m, "ICC_Analista", carpeta, e, m.analistas,
                                        [&](size_t i, FilaAnalista& f) {
    // Stream tag 0xA1 keeps analyst seeds apart from other files' streams, and the name and gender
    // both come from this seed.
    f = {semilla_registro(m.semilla, 0xA1, i), i};
    return true;
  });
}

}  // namespace zema::generador
