// ICC_Adjudicaciones: assets received in payment of credits of both periods.
#include <array>
#include <string>
#include <string_view>

#include "generador/archivos.h"
#include "generador/contrato.h"
#include "generador/escritura.h"
#include "generador/identificadores.h"

namespace zema::generador {

namespace {

// The descriptions an asset can have; bits 4 and up of the record seed pick one.
constexpr std::array<std::string_view, 6> BIENES = {
    "Casa de habitación de una planta", "Lote de terreno baldío", "Camioneta doble cabina",
    "Motocicleta de trabajo",           "Ganado bovino, 12 cabezas", "Maquinaria de molino",
};

// One asset row: its seed, its zero-based number and its comma-joined credit codes.
struct FilaAdjudicacion {
  uint64_t semilla = 0;
  size_t numero = 0;
  std::string creditos;
};

}  // namespace

// Each column reads a separate bit range of the row's seed, so every field can be rebuilt from the
// seed alone.
std::filesystem::path escribir_adjudicaciones(const Modelo& m, const std::filesystem::path& carpeta, int periodo) {
  const int64_t dia_corte = corte(periodo);
  Emisores<FilaAdjudicacion> e;
  using F = const FilaAdjudicacion&;
  using C = Celda&;
  // Bits 40 and up, mod 10, mark about one asset in ten as sold, and state, sale amount, buyer and
  // buyer document all follow this one test.
  auto vendido = [](F f) { return (f.semilla >> 40) % 10 == 0; };
  e["id_bien"] = [](F f, C c) { c.codigo("BN", static_cast<int64_t>(f.numero + 1), 6); };
  e["id_tipo_bien"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 7)); };
  e["descripcion"] = [](F f, C c) { c.texto(BIENES[(f.semilla >> 4) % BIENES.size()]); };
  e["id_creditos"] = [](F f, C c) { c.texto(f.creditos); };
  e["propietario_anterior"] = [](F f, C c) {
    // This XOR differs from the buyer's, so the previous owner's name and the buyer's name come
    // from separate sequences.
    Azar a(f.semilla ^ 0x77);
    c.texto(nombre_persona(a));
  };
  e["nro_doc_propietario_anterior"] = [&m](F f, C c) { c.texto(persona_de(m, f.semilla % m.universo).id); };
  e["direccion"] = [](F f, C c) {
    c.texto("Barrio " + std::string(APELLIDOS[(f.semilla >> 6) % APELLIDOS.size()]) + ", casa " +
            std::to_string(1 + (f.semilla >> 10) % 300));
  };
  e["id_departamento"] = [&m](F f, C c) { c.texto(m.departamentos[(f.semilla >> 14) % m.departamentos.size()]); };
  // The award date falls 0 to 1499 days before the period's cutoff.
  e["fecha_adjudicacion"] = [dia_corte](F f, C c) {
    c.entero(fecha_yyyymmdd(dia_corte - static_cast<int64_t>((f.semilla >> 18) % 1500)));
  };
  e["id_moneda"] = [](F f, C c) { c.entero((f.semilla >> 22) % 3 == 0 ? 3 : 1); };
  e["mto_adjudicacion"] = [](F f, C c) {
    c.fijo(1'000'000 + static_cast<int64_t>((f.semilla >> 24) % 300'000'000), 2);
  };
  // This uses the same bits as mto_adjudicacion, without the 1,000,000 base, and halves them. If
  // those bits give 50,000,000, the award is 51,000,000 and the provision is 25,000,000.
  e["provision"] = [](F f, C c) { c.fijo(static_cast<int64_t>((f.semilla >> 24) % 300'000'000) / 2, 2); };
  e["id_estado_bien"] = [vendido](F f, C c) { c.entero(vendido(f) ? 2 : 1); };
  e["mto_vendido"] = [vendido](F f, C c) {
    // A sold asset's sale amount repeats the award amount exactly; an unsold one gets a null.
    vendido(f) ? c.fijo(1'000'000 + static_cast<int64_t>((f.semilla >> 24) % 300'000'000), 2) : c.nulo();
  };
  e["comprador"] = [vendido](F f, C c) {
    Azar a(f.semilla ^ 0x99);
    vendido(f) ? c.texto(nombre_persona(a)) : c.nulo();
  };
  e["nro_doc_comprador"] = [vendido, &m](F f, C c) {
    vendido(f) ? c.texto(persona_de(m, (f.semilla >> 3) % m.universo).id) : c.nulo();
  };
  return escribir_archivo<FilaAdjudicacion>(m, "ICC_Adjudicaciones", carpeta, e, m.adjudicaciones,
                                            [&](size_t i, FilaAdjudicacion& f) {
    // Stream tag 0xAD keeps these seeds apart from other files that use the same row numbers.
    f.semilla = semilla_registro(m.semilla, 0xAD, i);
    f.numero = i;
    // The loop below only appends, so the text is emptied first.
    f.creditos.clear();
    Azar a(f.semilla);
    // At 200 per thousand, about one asset in five names two credits, joined by a comma.
    const int n = a.probabilidad(200) ? 2 : 1;
    for (int k = 0; k < n; ++k) {
      if (k) f.creditos += ',';
      f.creditos += codigo("CR", static_cast<int64_t>(credito_visible(m, a).numero + 1), 10);
    }
    return true;
  });
}

}  // namespace zema::generador
