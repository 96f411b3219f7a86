// ICC_Persona: the debtor of every reported credit (once for a debtor of several) and its co-debtor.
#include <string>

#include "generador/archivos.h"
#include "generador/contrato.h"
#include "generador/escritura.h"
#include "generador/identificadores.h"

namespace zema::generador {

namespace {

struct FilaPersona {
  uint64_t semilla = 0;
  Persona p;
  Falla falla = Falla::ninguna;
  bool sin_estado_civil = false;  // left blank, as a system that does not ask for it
};

}  // namespace

// Has two slots per credit of the period, debtor then co-debtor. A debtor is written only at the
// credit whose index equals contrato.persona, so a debtor of several credits appears once.
std::filesystem::path escribir_personas(const Modelo& m, const std::filesystem::path& carpeta, int periodo) {
  Emisores<FilaPersona> e;
  using F = const FilaPersona&;
  using C = Celda&;
  e["fecha_nacimiento"] = [](F f, C c) { c.entero(f.p.nacimiento); };
  e["id_actividad_economica"] = [&m](F f, C c) {
    // An activity fault writes a code missing from the catalogue.
    c.texto(f.falla == Falla::persona_actividad ? std::string_view(m.actividad_inexistente)
                                                : std::string_view(m.actividades[f.semilla % m.actividades.size()]));
  };
  e["id_cedula_residencia"] = [](F, C c) { c.nulo(); };
  e["id_estado_civil"] = [](F f, C c) {
    if (f.sin_estado_civil) return c.nulo();
    // Natural persons get a civil status from 1 to 5 and legal persons 0. Civil status, gender,
    // municipality and pep each read different bits of the same seed.
    c.entero(f.p.natural ? 1 + static_cast<int64_t>(f.semilla >> 8) % 5 : 0);
  };
  e["id_genero"] = [](F f, C c) { c.entero(f.p.natural ? 1 + static_cast<int64_t>(f.semilla >> 16) % 2 : 0); };
  e["id_municipio"] = [&m](F f, C c) { c.texto(m.municipios[(f.semilla >> 24) % m.municipios.size()]); };
  e["id_persona"] = [](F f, C c) { c.texto(f.p.id); };
  e["id_tipo_persona"] = [](F f, C c) { c.entero(f.p.natural ? 1 : 3); };
  e["id_tipo_documento"] = [](F f, C c) { c.entero(f.p.documento); };
  e["id_tipo_grupo"] = [](F, C c) { c.entero(1); };
  e["nombre"] = [](F f, C c) {
    // The name is seeded from the person's seed, so a person gets the same name on every record.
    Azar a(f.semilla ^ 0x4E);
    std::string nombre = f.p.natural ? nombre_persona(a)
                                     : "Comercial " + std::string(APELLIDOS[a.indice(APELLIDOS.size())]) + " S.A.";
    if (f.falla == Falla::persona_nombre) nombre += " 2";
    c.texto(nombre);
  };
  e["id_pais"] = [](F, C c) { c.entero(159); };  // Nicaragua
  // 5 in every 1000 seed values mark the person as pep.
  e["pep"] = [](F f, C c) { c.entero((f.semilla >> 32) % 1000 < 5 ? 1 : 0); };
  e["id_tipo_persona_juridica"] = [](F f, C c) { c.entero(f.p.natural ? 0 : 1); };
  // Record 2k is the debtor of credit k, 2k + 1 its co-debtor.
  Contrato contrato;
  return escribir_archivo<FilaPersona>(m, "ICC_Persona", carpeta, e, creditos_del_periodo(m, periodo) * 2,
                                       [&](size_t i, FilaPersona& f) {
    // The contract is loaded at the even slot and reused by the following odd slot, so slots must
    // come in order.
    if (i % 2 == 0) contrato = contrato_de(m, i / 2);
    if (!reportado_en(contrato, periodo)) return false;
    if (i % 2 == 0) {
      if (contrato.persona != i / 2) return false;
      f.p = persona_de(m, contrato.persona);
      // Faults appear only in the current month and only on the debtor.
      f.falla = periodo == 0 ? contrato.falla : Falla::ninguna;
    } else {
      // A negative codeudor means the credit has none.
      if (contrato.codeudor < 0) return false;
      f.p = persona_de(m, static_cast<size_t>(contrato.codeudor));
      f.falla = Falla::ninguna;
    }
    f.semilla = f.p.semilla;
    // With systematic faults, every current-month person leaves civil status null.
    f.sin_estado_civil = periodo == 0 && m.fallas_sistematicas;
    return true;
  });
}

}  // namespace zema::generador
