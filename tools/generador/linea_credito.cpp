// ICC_Linea_Credito: each line held by the debtor of a credit of both periods.
#include "generador/archivos.h"
#include "generador/contrato.h"
#include "generador/escritura.h"

namespace zema::generador {

namespace {

struct FilaLinea {
  uint64_t semilla = 0;
  size_t numero = 0;
  int moneda = 2;
  int64_t monto = 0;
  Persona p;
};

}  // namespace

// Writes the credit-line file of `periodo` with m.lineas records. Each record is built from its
// index and m alone, so every field except tipo_cambio_oficial comes out the same in both periods.
std::filesystem::path escribir_lineas(const Modelo& m, const std::filesystem::path& carpeta, int periodo) {
  Emisores<FilaLinea> e;
  using F = const FilaLinea&;
  using C = Celda&;
  e["id_linea"] = [](F f, C c) { c.codigo("LN", static_cast<int64_t>(f.numero + 1), 6); };
  e["id_persona"] = [](F f, C c) { c.texto(f.p.id); };
  e["id_tipo_documento"] = [](F f, C c) { c.entero(f.p.documento); };
  e["id_tipo_linea"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 2)); };
  e["id_estado_linea"] = [](F, C c) { c.entero(1); };
  e["id_moneda"] = e["id_moneda_linea"] = [](F f, C c) { c.entero(f.moneda); };
  e["tipo_cambio_oficial"] = [periodo](F, C c) { c.fijo(tipo_cambio(periodo), 4); };
  e["mto_linea"] = [](F f, C c) { c.fijo(f.monto, 2); };
  // Available balance is the amount times (semilla % 90) percent, so it is 0 to 89% of the line.
  // For example, monto 100000000 with semilla % 90 = 45 gives 45000000. Multiplying before
  // dividing keeps the cents.
  e["saldo_disponible_linea"] = [](F f, C c) { c.fijo(f.monto * static_cast<int64_t>(f.semilla % 90) / 100, 2); };
  // Lines are booked in contingent accounts; any last-level account when the chart has none.
  const auto& contingentes = m.cuentas_contingentes.empty() ? m.ref->cuentas : m.cuentas_contingentes;
  // The account is chosen from the seed's bits from 12 up, apart from the low bit that picks the
  // line type. The lambda holds a reference to m's vector, so m must outlive the write.
  e["cta_contable"] = [&contingentes](F f, C c) { c.texto(contingentes[(f.semilla >> 12) % contingentes.size()]); };
  return escribir_archivo<FilaLinea>(m, "ICC_Linea_Credito", carpeta, e, m.lineas, [&](size_t i, FilaLinea& f) {
    f.semilla = semilla_registro(m.semilla, 0x12, i);
    Azar a(f.semilla);
    f.numero = i;
    f.moneda = moneda_linea(m, i);
    // The amount is in cents: a whole-unit draw between 50'000 and 2'000'000, times 100.
    f.monto = a.entre(50'000, 2'000'000) * 100;
    f.p = persona_de(m, credito_visible(m, a).persona);
    return true;
  });
}

}  // namespace zema::generador
