// ICC_Colocaciones: one row per placement type, fund, form of delivery and place.
#include "generador/archivos.h"
#include "generador/azar.h"
#include "generador/escritura.h"

namespace zema::generador {

namespace {

// A row carries only its position and seed: the position encodes its four catalogue codes and the
// seed its amounts.
struct FilaColocacion {
  uint64_t semilla = 0;
  size_t numero = 0;
};

}  // namespace

std::filesystem::path escribir_colocaciones(const Modelo& m, const std::filesystem::path& carpeta, int periodo) {
  const Referencia& ref = *m.ref;
  const auto& tipos = ref.catalogo_requerido("id_tipo_colocacion");
  const auto& fondos = ref.catalogo_requerido("id_tipo_fondo_colocacion");
  const auto& formas = ref.catalogo_requerido("id_forma_pago");
  const auto& lugares = ref.catalogo_requerido("id_tipo_lugar");
  Emisores<FilaColocacion> e;
  using F = const FilaColocacion&;
  using C = Celda&;
  const size_t nf = fondos.size(), nm = formas.size(), nl = lugares.size();
  // The row number is read in mixed radix, with the type most significant and the place least:
  // with 2 funds, 3 forms and 4 places, row 17 gives type 0, fund 17/12%2=1, form 17/4%3=1 and
  // place 17%4=1.
  e["id_tipo_colocacion"] = [&, nf, nm, nl](F f, C c) { c.texto(tipos[f.numero / (nf * nm * nl)]); };
  e["id_tipo_fondo"] = [&, nf, nm, nl](F f, C c) { c.texto(fondos[f.numero / (nm * nl) % nf]); };
  e["otro_fondo"] = [&, nf, nm, nl](F f, C c) {
    fondos[f.numero / (nm * nl) % nf] == "99" ? c.texto("Fondos de cooperativas locales") : c.nulo();
  };
  e["id_forma_entrega"] = [&, nm, nl](F f, C c) { c.texto(formas[f.numero / nl % nm]); };
  e["id_tipo_lugar"] = [&, nl](F f, C c) { c.texto(lugares[f.numero % nl]); };
  e["cantidad_creditos"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 800)); };
  e["mto_prestamo_cor"] = [](F f, C c) { c.fijo(100'000 + static_cast<int64_t>(f.semilla % 900'000'000), 2); };
  e["mto_prestamo_dol"] = [](F f, C c) {
    c.fijo(10'000 + static_cast<int64_t>((f.semilla >> 8) % 20'000'000), 2);
  };
  e["mto_desembolsado_cor"] = [](F f, C c) {
    // Disbursed amounts take nine tenths of the same draw as the loan amount above their base, so
    // they never exceed it.
    c.fijo(100'000 + static_cast<int64_t>(f.semilla % 900'000'000) * 9 / 10, 2);
  };
  e["mto_desembolsado_dol"] = [](F f, C c) {
    c.fijo(10'000 + static_cast<int64_t>((f.semilla >> 8) % 20'000'000) * 9 / 10, 2);
  };
  // One row per combination of the four catalogues; an empty catalogue yields no rows.
  return escribir_archivo<FilaColocacion>(m, "ICC_Colocaciones", carpeta, e, tipos.size() * nf * nm * nl,
                                          [&](size_t i, FilaColocacion& f) {
    // The tag adds the period to 0xC01, so each period seeds row i under its own tag.
    f = {semilla_registro(m.semilla, 0xC01 + static_cast<uint64_t>(periodo), i), i};
    return true;
  });
}

}  // namespace zema::generador
