// ICC_Recuperaciones: one row per portfolio type, place and form of payment.
#include "generador/archivos.h"
#include "generador/azar.h"
#include "generador/escritura.h"

namespace zema::generador {

namespace {

struct FilaRecuperacion {
  uint64_t semilla = 0;
  size_t numero = 0;
};

}  // namespace

// Writes one row for each combination of portfolio type, payment place and form of payment.
std::filesystem::path escribir_recuperaciones(const Modelo& m, const std::filesystem::path& carpeta, int periodo) {
  const Referencia& ref = *m.ref;
  const auto& carteras = ref.catalogo_requerido("id_tipo_cartera");
  const auto& lugares = ref.catalogo_requerido("id_tipo_lugar");
  const auto& formas = ref.catalogo_requerido("id_forma_pago");
  Emisores<FilaRecuperacion> e;
  using F = const FilaRecuperacion&;
  using C = Celda&;
  const size_t nl = lugares.size(), nf = formas.size();
  // Splits the row index by mixed radix: numero = cartera * nl * nf + lugar * nf + forma. With nl
  // = 3 and nf = 4, row 17 gives cartera 1, lugar 1, forma 1.
  e["id_tipo_cartera"] = [&, nl, nf](F f, C c) { c.texto(carteras[f.numero / (nl * nf)]); };
  e["id_lugar_pago"] = [&, nl, nf](F f, C c) { c.texto(lugares[f.numero / nf % nl]); };
  e["id_forma_pago"] = [&, nf](F f, C c) { c.texto(formas[f.numero % nf]); };
  e["cantidad_pagos"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 5000)); };
  // Each amount reads a different bit range of the seed and is in cents.
  e["mto_principal_cor"] = [](F f, C c) { c.fijo(static_cast<int64_t>(f.semilla % 900'000'000), 2); };
  e["mto_interes_cor"] = [](F f, C c) { c.fijo(static_cast<int64_t>((f.semilla >> 20) % 90'000'000), 2); };
  e["mto_principal_dol"] = [](F f, C c) { c.fijo(static_cast<int64_t>((f.semilla >> 8) % 20'000'000), 2); };
  e["mto_interes_dol"] = [](F f, C c) { c.fijo(static_cast<int64_t>((f.semilla >> 28) % 2'000'000), 2); };
  return escribir_archivo<FilaRecuperacion>(m, "ICC_Recuperaciones", carpeta, e, carteras.size() * nl * nf,
                                            [&](size_t i, FilaRecuperacion& f) {
    // The seed includes the period, so the two months differ.
    f = {semilla_registro(m.semilla, 0x4EC + static_cast<uint64_t>(periodo), i), i};
    return true;
  });
}

}  // namespace zema::generador
