/*
 * Cross-checks the credit, person, analyst, line and credit-person inputs against each other.
 * construir_indices_cruce must run first. It hashes credit and person identifiers to their first
 * row and marks which of those rows the relation table names. It also collects analyst identifiers
 * and the currency of each line into the shared IndicesCruce. The per-credit steps, the per-person
 * rule and the credit-person pass then only look these indices up. duplicados_credito_persona
 * reads the relation table on its own, and each finding goes either to a credit's output or to
 * Hallazgos under the cruces list.
 */
#include "rules/cruces.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "nucleo/control.h"
#include "nucleo/conversiones.h"
#include "intake/identidad.h"
#include "nucleo/texto.h"
#include "rules/entorno.h"
#include "rules/personas.h"

namespace zema {

namespace {

using C = ColCredito;
using F = CampoCatalogo;

// Names written as the source of findings: the relation file for its own rows, and the three
// crosses for mismatches between files.
constexpr std::string_view ARCHIVO_RELACION = "ICC_Credito_Persona";
constexpr std::string_view CREDITO_VS_RELACION = "ICC_Credito vs ICC_Credito_Persona";
constexpr std::string_view PERSONA_VS_RELACION = "ICC_Persona vs ICC_Credito_Persona";
constexpr std::string_view CREDITO_VS_LINEA = "ICC_Credito vs ICC_Linea_Credito";

// Reported for every row of a repeated (id_credito, id_persona) pair, the first copy included, not
// only the later ones.
constexpr Regla RELACION_DUPLICADA{"01.004.005", "id_credito/id_persona", "Relación única",
                                   "El crédito se encuentra duplicado en Créditos por Persona."};

// Steps 41 to 43 of the per-credit pass.
constexpr Regla ANALISTA_INEXISTENTE{"01.001.078", "id_analista", "Existente en ICC_Analista",
                                     "El analista registrado no existe en ICC_Analista.", Requisito::analista};
constexpr Regla CREDITO_SIN_RELACION{"01.001.029", "id_credito", "Debe existir en ICC_Credito_Persona",
                                     "Crédito no está registrado en la relación crédito-persona",
                                     Requisito::credito_persona};
// Checked before the line lookup, so a placeholder identifier such as "N/A" never also yields
// LINEA_INEXISTENTE.
constexpr Regla LINEA_MARCADOR = propia({"ID_LINEA_SIN_LINEA", "id_linea", "Vacío \"\"",
                               "Si el crédito no tiene línea de crédito, dejar id_linea vacío (\"\") en lugar de 0, "
                               "NA, N/A o N/D."}, "Cruces ICC",
    "Un crédito sin línea debe dejar vacío id_linea.");
constexpr Regla LINEA_INEXISTENTE = con_criterio({"01.001.064", "id_linea", "Existe en ICC_Linea_Credito",
                                  "La línea de crédito registrada en ICC_Credito no existe en ICC_Linea_Credito.",
                                  Requisito::linea_credito},
    "La línea y la moneda de línea del crédito deben coincidir con ICC_Linea_Credito");
// Shares its code with LINEA_INEXISTENTE but names the currency field; raised only after the line
// itself was found.
constexpr Regla LINEA_OTRA_MONEDA{"01.001.064", "id_moneda_linea", "",
                                  "La moneda de la línea en ICC_Credito no coincide con ICC_Linea_Credito.",
                                  Requisito::linea_credito};

// The last step of each person record.
constexpr Regla PERSONA_SIN_RELACION = propia({"CREDITO_PERSONA", "id_persona", "Debe existir en ICC_Credito_Persona",
                                     "Persona no tiene relación en crédito-persona"}, "Cruces ICC",
    "Las personas con créditos deben estar relacionadas en ICC_Credito_Persona.");

// The credit-person pass, in this order.
constexpr Regla RELACION_SIN_CREDITO{"01.004.006", "id_credito", "No vacío",
                                     "El crédito no puede estar vacío en Créditos por Persona."};
constexpr Regla RELACION_SIN_PERSONA{"01.004.009", "id_persona", "No vacío",
                                     "La identificación del deudor no puede estar vacía en Créditos por Persona."};
constexpr Regla DOCUMENTO_VACIO{"01.004.002", "id_tipo_documento", "Tipo de documento no vacío",
                                "El tipo de documento no puede estar vacío."};
constexpr Regla DOCUMENTO_FUERA_CATALOGO{"01.004.001", "id_tipo_documento", "",
                                         "Tipo de documento fuera de catálogo en Créditos por Persona."};

// The identifier must fit the document type of the relation.
struct DocumentoRelacion {
  // Compared with the row's parsed document type; `valido` then tests the row's id_persona text,
  // and `regla` is reported when that test fails.
  int64_t documento;
  bool (*valido)(std::string_view);
  Regla regla;
};

// Only these three document types get an identifier-format check; a row of any other type skips
// the loop's test.
constexpr DocumentoRelacion DOCUMENTOS_RELACION[] = {
    {tipo_documento::cedula_identidad, cedula_nicaraguense_valida,
     con_criterio({"01.004.011", "id_persona", "Cédula nicaragüense válida",
      "El Número de identificación, cédula de identidad, registrado en Créditos por Persona es inválido."},
         "La cédula de identidad registrada en Créditos por Persona debe tener formato, fecha y letra "
         "válidos")},
    {tipo_documento::ruc, ruc_valido,
     {"01.004.010", "id_persona", "RUC válido de 14 caracteres",
      "El RUC registrado en Créditos por Persona es inválido."}},
    {tipo_documento::cedula_residencia, longitud_cedula_residencia_valida,
     con_criterio({"01.004.012", "id_persona", "Longitud entre 9 y 12",
      "La longitud del número de registro de la cédula de residencia, registrada en Créditos por Persona debe estar "
      "entre 9 y 12."},
         "La cédula de residencia registrada en Créditos por Persona debe tener longitud entre 9 y 12")},
};

// Raised when the currency text reads as no code; otherwise the code is checked against the
// currency catalog.
constexpr Regla MONEDA_VACIA{"01.004.007", "id_moneda", "No vacío",
                             "El código de moneda no puede estar vacío en Créditos por Persona."};
constexpr Regla MONEDA_FUERA_CATALOGO{"01.004.003", "id_moneda", "", "Moneda fuera de catálogo en Créditos por Persona."};
constexpr Regla RELACION_CREDITO_INEXISTENTE{"01.004.008", "id_credito", "Existe en ICC_Credito",
                                             "Crédito en relación no existe en ICC_Credito", Requisito::credito};
constexpr Regla RELACION_PERSONA_INEXISTENTE{"01.004.004", "id_persona", "Existe en ICC_Persona",
                                             "Persona en relación no existe en ICC_Persona", Requisito::persona};
// Compared against the currency of the first credit row carrying the relation's id_credito.
constexpr Regla MONEDA_NO_COINCIDE = propia({"MONEDA_NO_COINCIDE", "id_moneda", "",
                                   "Moneda en crédito-persona no coincide con crédito"}, "Cruces ICC",
    "La moneda debe coincidir entre crédito y crédito por persona.");
constexpr Regla DOCUMENTO_NO_COINCIDE = propia({"DOCUMENTO_NO_COINCIDE", "id_tipo_documento", "",
                                      "Tipo de documento en crédito-persona no coincide con persona"}, "Cruces ICC",
    "El tipo de documento debe coincidir entre persona y relación.");

// The four columns of ICC_Credito_Persona.
enum class ColRelacion : uint8_t { id_credito, id_persona, id_tipo_documento, id_moneda };

// Same order as ColRelacion, because the enum's value is used as the index into both this array
// and `posicion_`.
constexpr std::array<std::string_view, 4> NOMBRES_COLUMNAS_RELACION = {"id_credito", "id_persona",
                                                                       "id_tipo_documento", "id_moneda"};

// Positions of the relation columns, resolved once; a missing column reads as empty.
class VistaRelacion {
public:
  explicit VistaRelacion(const Tabla& tabla) : tabla_(&tabla) {
    for (size_t i = 0; i < posicion_.size(); ++i) posicion_[i] = tabla.indice_columna(NOMBRES_COLUMNAS_RELACION[i]);
  }
  size_t num_filas() const { return tabla_->num_filas(); }
  bool tiene(ColRelacion c) const { return posicion_[static_cast<size_t>(c)] >= 0; }
  // The credit-person pass needs all four columns, while the index build and the duplicate check
  // only test the columns they use.
  bool completa() const {
    for (const int p : posicion_)
      if (p < 0) return false;
    return true;
  }
  // A missing column reads as an empty view, which the callers treat the same as an empty cell.
  std::string_view texto(size_t fila, ColRelacion c) const {
    const int p = posicion_[static_cast<size_t>(c)];
    return p < 0 ? std::string_view() : tabla_->celda(fila, static_cast<size_t>(p));
  }

private:
  const Tabla* tabla_;
  // Each column's index in the table, negative when the table lacks that column.
  std::array<int, 4> posicion_{};
};

// Texts of one column of a small table (analysts, lines), or nothing when it lacks the column.
template <typename Funcion>
void _por_cada_celda(const Tabla& tabla, std::string_view columna, Funcion&& f) {
  // A negative index means the column is absent, so the callback is never called.
  const int c = tabla.indice_columna(columna);
  if (c < 0) return;
  for (size_t fila = 0; fila < tabla.num_filas(); ++fila) f(fila, tabla.celda(fila, static_cast<size_t>(c)));
}

// True when `t`, trimmed, equals `marcador` (upper case) in any letter case.
bool _igual_sin_mayusculas(std::string_view t, std::string_view marcador) {
  // Only `t` is upper-cased, so `marcador` must already be upper case: "n/a" matches "N/A", but "
  // NA" fails on length alone. paso_linea_credito trims before calling, while
  // paso_analista_existente passes the raw text.
  if (t.size() != marcador.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i] >= 'a' && t[i] <= 'z' ? static_cast<char>(t[i] - 'a' + 'A') : t[i];
    if (c != marcador[i]) return false;
  }
  return true;
}


}  // namespace

// Registers every rule of this file: the duplicate check, the per-credit steps, the person rule,
// then the credit-person rules in the order that pass tests them, with the three document
// validators between the catalog check and the currency checks.
void declarar_reglas_cruces(ReglasDeclaradas& reglas) {
  for (const Regla* r : {&RELACION_DUPLICADA, &ANALISTA_INEXISTENTE, &CREDITO_SIN_RELACION, &LINEA_MARCADOR,
                         &LINEA_INEXISTENTE, &LINEA_OTRA_MONEDA, &PERSONA_SIN_RELACION, &RELACION_SIN_CREDITO,
                         &RELACION_SIN_PERSONA, &DOCUMENTO_VACIO, &DOCUMENTO_FUERA_CATALOGO})
    reglas.push_back(r);
  for (const DocumentoRelacion& d : DOCUMENTOS_RELACION) reglas.push_back(&d.regla);
  for (const Regla* r : {&MONEDA_VACIA, &MONEDA_FUERA_CATALOGO, &RELACION_CREDITO_INEXISTENTE,
                         &RELACION_PERSONA_INEXISTENTE, &MONEDA_NO_COINCIDE, &DOCUMENTO_NO_COINCIDE})
    reglas.push_back(r);
}

IndicesCruce construir_indices_cruce(const EntornoReglas& e) {
  IndicesCruce ic;

  const VistaCredito& credito = e.credito;
  const size_t num_creditos = credito.num_filas();
  // `insertar` returns the stored value and whether the key is new; the row is stored only on
  // first insertion. Credit ids "A","B","A" in rows 0,1,2 therefore give primer_credito = 0,1,0.
  ic.ids_credito.reservar(num_creditos);
  ic.primer_credito.resize(num_creditos);
  por_lotes(
      ic.ids_credito, num_creditos, [&](size_t fila) { return credito.texto(fila, C::id_credito); },
      [&](size_t fila, std::string_view cid, size_t h) {
        const auto [primero, nuevo] = ic.ids_credito.insertar(cid, h);
        if (nuevo) primero = static_cast<uint32_t>(fila);
        ic.primer_credito[fila] = primero;
      });
  // Indexed by credit row but only ever set at first-occurrence rows, because the relation maps
  // each id to its first row.
  ic.creditos_en_relacion.assign(num_creditos, false);

  const VistaPersona persona(e.persona());
  const size_t num_personas = persona.num_filas();
  // Stays SIN_FILA for every person when the id_persona column is absent, since the hash table is
  // then never filled.
  ic.primera_persona.assign(num_personas, SIN_FILA);
  if (persona.tiene(ColPersona::id_persona)) {
    ic.ids_persona.reservar(num_personas);
    por_lotes(
        ic.ids_persona, num_personas, [&](size_t fila) { return persona.texto(fila, ColPersona::id_persona); },
        [&](size_t fila, std::string_view pid, size_t h) {
          const auto [primera, nueva] = ic.ids_persona.insertar(pid, h);
          if (nueva) primera = static_cast<uint32_t>(fila);
          ic.primera_persona[fila] = primera;
        });
  }
  ic.personas_en_relacion.assign(num_personas, false);

  const VistaRelacion relacion(e.credito_persona());
  const size_t num_relaciones = relacion.num_filas();
  // SIN_FILA marks a relation row whose identifier is missing or unknown; pasada_credito_persona
  // reads this to report non-existent credits and persons.
  ic.credito_de_relacion.assign(num_relaciones, SIN_FILA);
  ic.persona_de_relacion.assign(num_relaciones, SIN_FILA);
  if (relacion.tiene(ColRelacion::id_credito))
    por_lotes(
        ic.ids_credito, num_relaciones, [&](size_t fila) { return relacion.texto(fila, ColRelacion::id_credito); },
        [&](size_t fila, std::string_view cid, size_t h) {
          if (const uint32_t* primero = ic.ids_credito.buscar(cid, h)) {
            ic.credito_de_relacion[fila] = *primero;
            ic.creditos_en_relacion[*primero] = true;
          }
        });
  if (relacion.tiene(ColRelacion::id_persona))
    por_lotes(
        ic.ids_persona, num_relaciones, [&](size_t fila) { return relacion.texto(fila, ColRelacion::id_persona); },
        [&](size_t fila, std::string_view pid, size_t h) {
          // Set for any empty person id, whether or not an empty id also matches some person row.
          if (pid.empty()) ic.persona_vacia_en_relacion = true;
          if (const uint32_t* primera = ic.ids_persona.buscar(pid, h)) {
            ic.persona_de_relacion[fila] = *primera;
            ic.personas_en_relacion[*primera] = true;
          }
        });

  // Analyst identifiers are kept as exact texts; without an id_analista column the set stays
  // empty.
  _por_cada_celda(e.analista(), "id_analista", [&](size_t, std::string_view id) { ic.ids_analista.insertar(id); });

  // Each non-empty line id maps to its currency code, or to an absent code when the table has no
  // id_moneda_linea column. The assignment runs on every row, so a repeated id keeps the currency
  // of its last row.
  if (const Tabla* lineas = e.entradas.linea_credito) {
    const int moneda = lineas->indice_columna("id_moneda_linea");
    _por_cada_celda(*lineas, "id_linea", [&](size_t fila, std::string_view id) {
      if (!id.empty())
        ic.monedas_linea_por_identificador.insertar(id).first =
            moneda < 0 ? Codigo() : a_entero(lineas->celda(fila, static_cast<size_t>(moneda)));
    });
  }
  return ic;
}

void duplicados_credito_persona(const EntornoReglas& e, Hallazgos& h) {
  if (!e.entradas.hay_credito_persona) return;
  const VistaRelacion v(e.credito_persona());
  const size_t n = v.num_filas();
  // Without one of the pair's columns every pair would look alike: the missing
  // column is already a structure finding, so no pair is compared.
  if (n == 0 || !v.tiene(ColRelacion::id_credito) || !v.tiene(ColRelacion::id_persona)) return;
  using Par = std::pair<std::string_view, std::string_view>;
  const auto par = [&](size_t fila) {
    return Par{v.texto(fila, ColRelacion::id_credito), v.texto(fila, ColRelacion::id_persona)};
  };
  // Counts each (id_credito, id_persona) pair; the views point into the relation table, which
  // outlives this function.
  TablaHash<Par, uint32_t, HashParTextos> veces;
  veces.reservar(n);
  bool repetidos = false;
  for (size_t fila = 0; fila < n; ++fila) {
    comprobar_cada(fila);
    repetidos |= ++veces.insertar(par(fila)).first > 1;
  }
  // The second scan runs only when some pair was counted twice.
  if (!repetidos) return;
  // Every pair was inserted in the first scan, so `buscar` always finds it. Two rows ("C1","P1")
  // give two findings, each with valor "C1/P1".
  for (size_t fila = 0; fila < n; ++fila) {
    const Par p = par(fila);
    if (*veces.buscar(p) < 2) continue;
    std::string valor;
    valor.reserve(p.first.size() + 1 + p.second.size());
    valor.append(p.first).append("/").append(p.second);
    h.agregar(Lista::cruces, ARCHIVO_RELACION, p.first, RELACION_DUPLICADA, {.valor = std::move(valor)});
  }
}

// Skipped when there is no analyst input. The untrimmed "NA" in any case is accepted; any other
// value must match an identifier exactly.
void paso_analista_existente(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  if (!e.entradas.hay_analista) return;
  const std::string_view analista = f.texto(C::id_analista);
  if (_igual_sin_mayusculas(analista, "NA") || e.cruces.ids_analista.contains(analista)) return;
  s.agregar(ANALISTA_INEXISTENTE, {.valor = std::string(analista)});
}

// Without a relation input, no credit can be reported as missing from it.
void paso_credito_en_relacion(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  if (!e.entradas.hay_credito_persona || e.cruces.credito_en_relacion(f.fila)) return;
  s.cruce(CREDITO_VS_RELACION, CREDITO_SIN_RELACION, {.valor = std::string(f.cid)});
}

// The placeholder check runs even without a line table. The finding carries the untrimmed text,
// and the lookup below also uses it untrimmed.
void paso_linea_credito(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const std::string_view linea = f.texto(C::id_linea);
  const std::string_view marcador = recortar(linea);
  if (_igual_sin_mayusculas(marcador, "0") || _igual_sin_mayusculas(marcador, "NA") ||
      _igual_sin_mayusculas(marcador, "N/A") || _igual_sin_mayusculas(marcador, "N/D")) {
    s.agregar(LINEA_MARCADOR, {.valor = std::string(linea)});
    return;
  }
  // An empty line id is the accepted way to say the credit has no line.
  if (!e.entradas.linea_credito || linea.empty()) return;
  const Codigo* moneda = e.cruces.monedas_linea_por_identificador.buscar(linea);
  if (!moneda) {
    s.cruce(CREDITO_VS_LINEA, LINEA_INEXISTENTE, {.valor = std::string(linea)});
    return;
  }
  const Codigo moneda_linea = *moneda;
  const std::string_view texto_moneda = f.texto(C::id_moneda_linea);
  // Compared only when the line has a currency code. The credit's id_moneda_linea text is parsed
  // with a_entero, and both sides are reported through their catalog descriptions.
  if (moneda_linea && a_entero(texto_moneda) != moneda_linea)
    s.cruce(CREDITO_VS_LINEA, LINEA_OTRA_MONEDA,
            {.valor = e.descrito("id_moneda", texto_moneda), .esperado = e.descrito("id_moneda", moneda_linea)});
}

// Called per person record with its row and identifier; no finding when the relation input is
// absent.
void regla_credito_persona(const EntornoReglas& e, size_t fila, std::string_view pid, Hallazgos& h) {
  if (!e.entradas.hay_credito_persona || e.cruces.persona_en_relacion(fila, pid)) return;
  h.agregar(Lista::cruces, PERSONA_VS_RELACION, pid, PERSONA_SIN_RELACION, {.valor = std::string(pid)});
}

// Handles relation rows [desde, min(hasta, rows)), so the pass can be split into ranges. Nothing
// runs unless all four columns exist.
void pasada_credito_persona(const EntornoReglas& e, Hallazgos& h, size_t desde, size_t hasta) {
  if (!e.entradas.hay_credito_persona) return;
  const VistaRelacion v(e.credito_persona());
  if (v.num_filas() == 0 || !v.completa()) return;
  using R = ColRelacion;
  const ConjuntoCodigos& documentos = e.catalogos[F::id_tipo_documento];
  const ConjuntoCodigos& monedas = e.catalogos[F::id_moneda];
  const IndicesCruce& ic = e.cruces;
  const VistaPersona personas(e.persona());
  const auto agregar = [&](std::string_view registro, const Regla& regla, Textos textos) {
    h.agregar(Lista::cruces, ARCHIVO_RELACION, registro, regla, std::move(textos));
  };
  // Holds the 1-based row number for rows without a credit id. `ref` borrows from it, so it is
  // rewritten before `ref` is taken; row index 4 with an empty id gives "5".
  std::string posicion;
  const size_t n = std::min(hasta, v.num_filas());
  for (size_t fila = desde; fila < n; ++fila) {
    comprobar_cada(fila);
    const std::string_view cid = v.texto(fila, R::id_credito), pid = v.texto(fila, R::id_persona);
    const std::string_view texto_documento = v.texto(fila, R::id_tipo_documento);
    const std::string_view texto_moneda = v.texto(fila, R::id_moneda);
    const Codigo documento = a_entero(texto_documento), moneda = a_entero(texto_moneda);
    if (cid.empty()) posicion = std::to_string(fila + 1);
    const std::string_view ref = cid.empty() ? std::string_view(posicion) : cid;

    if (cid.empty()) agregar(posicion, RELACION_SIN_CREDITO, {.valor = std::string(cid)});
    if (pid.empty()) agregar(ref, RELACION_SIN_PERSONA, {.valor = std::string(pid)});
    if (texto_documento.empty()) agregar(ref, DOCUMENTO_VACIO, {});
    // The expected value lists every code of the document-type catalog.
    if (!documentos.contiene(documento))
      agregar(ref, DOCUMENTO_FUERA_CATALOGO,
              {.valor = e.descrito("id_tipo_documento", texto_documento),
               .esperado = e.lista_descrita("id_tipo_documento", documentos.codigos())});
    // Applies each validator whose document type equals the row's, passing the person id
    // untrimmed.
    for (const DocumentoRelacion& d : DOCUMENTOS_RELACION)
      if (documento == d.documento && !d.valido(pid)) agregar(ref, d.regla, {.valor = std::string(pid)});
    if (!moneda) agregar(ref, MONEDA_VACIA, {.valor = std::string(texto_moneda)});
    else if (!monedas.contiene(moneda))
      agregar(ref, MONEDA_FUERA_CATALOGO, {.valor = e.descrito("id_moneda", texto_moneda),
                                           .esperado = e.lista_descrita("id_moneda", monedas.codigos())});

    // The first records of the credit and of the person, when they exist.
    const uint32_t credito = ic.credito_de_relacion[fila], persona = ic.persona_de_relacion[fila];
    // Non-existence is reported only when the referenced input was loaded, and is keyed by the raw
    // credit id.
    if (e.entradas.hay_credito && credito == SIN_FILA)
      agregar(cid, RELACION_CREDITO_INEXISTENTE, {.valor = std::string(cid)});
    if (e.entradas.hay_persona && persona == SIN_FILA)
      agregar(cid, RELACION_PERSONA_INEXISTENTE, {.valor = std::string(pid)});
    // Skipped when the credit is unknown or either currency is absent, so only two real codes that
    // differ are reported.
    if (credito != SIN_FILA && moneda) {
      const Codigo moneda_credito = e.credito.entero(credito, C::id_moneda);
      if (moneda_credito && *moneda != *moneda_credito)
        agregar(cid, MONEDA_NO_COINCIDE,
                {.valor = e.descrito("id_moneda", moneda), .esperado = e.descrito("id_moneda", moneda_credito)});
    }
    // Uses the document type of the person's first row; like the currency, it is compared only
    // when both codes are present.
    if (e.entradas.hay_persona && persona != SIN_FILA && documento) {
      const Codigo documento_persona = personas.entero(persona, ColPersona::id_tipo_documento);
      if (documento_persona && *documento != *documento_persona)
        agregar(cid, DOCUMENTO_NO_COINCIDE,
                {.valor = e.descrito("id_tipo_documento", documento),
                 .esperado = e.descrito("id_tipo_documento", documento_persona)});
    }
  }
}

}  // namespace zema
