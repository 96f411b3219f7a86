// ICC_Credito_Persona: the debtor of every reported credit and, for some, a co-debtor.
#include "generador/archivos.h"
#include "generador/contrato.h"
#include "generador/escritura.h"

namespace zema::generador {

namespace {

struct FilaRelacion {
  uint64_t semilla = 0;
  Contrato c;
  Persona p;
  Falla falla = Falla::ninguna;
  bool otra_moneda = false;  // the currency differs from the credit's
};

}  // namespace

std::filesystem::path escribir_relaciones(const Modelo& m, const std::filesystem::path& carpeta, int periodo) {
  Emisores<FilaRelacion> e;
  using F = const FilaRelacion&;
  using C = Celda&;
  e["id_credito"] = [](F f, C c) { c.codigo("CR", static_cast<int64_t>(f.c.numero + 1), 10); };
  e["id_persona"] = [](F f, C c) { c.texto(f.p.id); };
  e["id_tipo_documento"] = [](F f, C c) { c.entero(f.falla == Falla::relacion_documento ? 6 : f.p.documento); };
  e["id_moneda"] = [](F f, C c) {
    c.entero(f.falla == Falla::relacion_moneda || f.otra_moneda ? f.c.moneda % 3 + 1 : f.c.moneda);
  };
  // Record 2k relates credit k to its debtor, 2k + 1 to its co-debtor.
  return escribir_archivo<FilaRelacion>(m, "ICC_Credito_Persona", carpeta, e,
                                        creditos_del_periodo(m, periodo) * 2, [&](size_t i, FilaRelacion& f) {
    if (i % 2 == 0) f.c = contrato_de(m, i / 2);
    if (!reportado_en(f.c, periodo)) return false;
    if (i % 2 == 1 && f.c.codeudor < 0) return false;
    f.p = persona_de(m, i % 2 == 0 ? f.c.persona : static_cast<size_t>(f.c.codeudor));
    f.falla = i % 2 == 0 && periodo == 0 ? f.c.falla : Falla::ninguna;
    f.semilla = f.c.semilla ^ i;
    f.otra_moneda = periodo == 0 && m.fallas_sistematicas;
    return true;
  });
}

}  // namespace zema::generador
