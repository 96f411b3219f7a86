/*
 * Validates the person table record by record and reports duplicate identifiers. pasada_persona
 * covers a range of rows. It builds one PasadaPersona for the range, holding the birth-date
 * bounds, the expected texts and the catalogue sets. For each row it builds a FilaPersona, which
 * reads the shared codes once, and a SalidaPersona, which sends findings to the person list. The
 * steps run in fixed order 1 to 16, and step 5 depends on the birth date stored by the birth-date
 * step. duplicados_persona runs separately over the whole table, using the first-record indexes of
 * the cross indexes.
 */
#include "rules/personas.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "nucleo/control.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "intake/identidad.h"
#include "rules/cruces.h"
#include "rules/entorno.h"

namespace zema {

VistaPersona::VistaPersona(const Tabla& tabla) : tabla_(&tabla) {
  // The position of each known column is looked up by name once, so later reads do not search by
  // name.
  for (size_t i = 0; i < NUM_COLUMNAS_PERSONA; ++i) posicion_[i] = tabla.indice_columna(NOMBRES_COLUMNAS_PERSONA[i]);
}

Codigo VistaPersona::entero(size_t fila, ColPersona c) const { return a_entero(texto(fila, c)); }

namespace {

std::optional<Fecha> _fecha_maxima(Fecha referencia, int64_t anios) {
  try {
    return fecha_maxima_nacimiento_por_edad(referencia, anios);
  } catch (const ErrorZema&) {
    return std::nullopt;  // the date would fall before year 1
  }
}

}  // namespace

// `ultima` and `primera` are measured from different dates. ultima is the latest birth date that
// meets the minimum age on the execution date. primera is the day after the latest birth date for
// age 100 on the cut-off date, so any birth before it counts as over 100. A bound that cannot be
// computed stays absent, and step 5 then skips it.
LimitesNacimiento calcular_limites_nacimiento(const EntradasReglas& entradas) {
  LimitesNacimiento l;
  // A negative configured age is clamped to zero.
  l.edad = std::max<int64_t>(entradas.edad_minima_nacimiento_anios, 0);
  l.ultima = _fecha_maxima(entradas.fecha_ejecucion, l.edad);
  if (const auto f = _fecha_maxima(entradas.fecha_corte, 100))
    l.primera = Fecha{std::chrono::sys_days{*f} + std::chrono::days{1}};
  return l;
}

namespace {

using P = ColPersona;
using F = CampoCatalogo;

constexpr std::string_view ARCHIVO_PERSONA = "ICC_Persona";

// This rule is reported only by duplicados_persona, never by the per-record steps.
constexpr Regla PERSONA_DUPLICADA{"01.003.011", "id_persona", "Único",
                                  "La identificación registrada en Persona se encuentra duplicada."};

// Step 1 and 2: the identifier itself.
constexpr Regla IDENTIFICACION_VACIA{"01.003.010", "id_persona", "Identificación no vacía",
                                     "El deudor debe poseer identificación."};
constexpr Regla IDENTIFICACION_CON_PUNTOS{"01.003.030", "id_persona", "Identificación sin puntos",
                                          "No se deben insertar puntos en el identificador."};

// Steps 3 to 5: birth or incorporation date.
constexpr Regla NACIMIENTO_VACIO{"01.003.019", "fecha_nacimiento", "Fecha yyyymmdd no vacía",
                                 "La fecha de nacimiento o creación no puede estar vacía."};
// This rule shares its code with NACIMIENTO_VACIO. The filter decides by code, so disabling the
// code silences both. The same holds for the codes shared by the activity rules, the residence
// rules and the 01.003.031 rules.
constexpr Regla NACIMIENTO_INVALIDO{"01.003.019", "fecha_nacimiento", "Fecha yyyymmdd válida",
                                    "La fecha de nacimiento o creación no es válida."};
constexpr Regla NACIMIENTO_POSTERIOR_CORTE{"01.003.024", "fecha_nacimiento", "",
                                           "La fecha de nacimiento no puede superar la fecha de corte."};
constexpr Regla MAYOR_CIEN_ANIOS{"01.003.023", "fecha_nacimiento", "",
                                 "La edad de la persona natural no puede ser mayor a 100 años."};
constexpr Regla EDAD_MINIMA = propia({"FECHA_NACIMIENTO_EDAD_MINIMA", "fecha_nacimiento"}, "ICC_Persona",
    "La persona natural debe cumplir la edad mínima configurada.");

// Step 6: economic activity; the first branch that applies is the only finding.
constexpr Regla ACTIVIDAD_VACIA{"01.003.003", "id_actividad_economica", "Código de actividad válido",
                                "Actividad económica vacía"};
constexpr Regla ACTIVIDAD_FORMATO{"01.003.003", "id_actividad_economica", "7 u 8 dígitos",
                                  "Actividad económica con formato inválido"};
constexpr Regla ACTIVIDAD_CATALOGO{"01.003.003", "id_actividad_economica", "Código del catálogo",
                                   "Actividad económica no existe en catálogo"};
constexpr Regla ACTIVIDAD_ULTIMO_NIVEL{"01.003.033", "id_actividad_economica", "Código de último nivel",
                                       "Actividad económica no es de último nivel"};

// Step 7: municipality.
constexpr Regla MUNICIPIO_FORMATO = con_criterio({"01.003.004", "id_municipio", "8 dígitos", "Municipio con formato inválido"},
    "El código de Municipios registrado para la Persona debe existir como nivel Municipio en el "
    "Catálogo de Municipios");
constexpr Regla MUNICIPIO_CATALOGO{"01.003.004", "id_municipio", "Código del catálogo",
                                   "Municipio no existe en catálogo"};

// Step 8: name.
constexpr Regla NOMBRE_INVALIDO = con_criterio({"01.003.009", "nombre", "Letras, espacios, punto, coma, guion o apóstrofo",
                                "El Nombre del deudor registrado en Persona contiene caracteres no válidos."},
    "El nombre del deudor en Persona solo debe contener caracteres permitidos");

// Step 9: the identifier must fit its document type.
struct DocumentoPersona {
  std::array<int64_t, 3> documentos;  // unused places repeat the first
  bool (*valido)(std::string_view);
  Regla regla;
};

// Step 9 checks every entry that lists the record's document type and does not stop at the first
// match.
constexpr DocumentoPersona DOCUMENTOS_PERSONA[] = {
    {{tipo_documento::cedula_identidad, tipo_documento::cedula_identidad, tipo_documento::cedula_identidad},
     cedula_nicaraguense_valida,
     con_criterio({"01.003.012", "id_persona", "Cédula nicaragüense válida",
      "El Número de identificación, Cédula, del deudor registrado en Persona es inválido."},
         "La cédula de identidad registrada en Persona debe tener formato, fecha y letra válidos")},
    {{tipo_documento::cedula_residencia, tipo_documento::cedula_residencia, tipo_documento::cedula_residencia},
     longitud_cedula_residencia_valida,
     con_criterio({"01.003.018", "id_persona", "Longitud entre 9 y 12",
      "La longitud del número de registro de la cédula de residencia registrado en Personas debe estar entre 9 y "
      "12."},
         "La cédula de residencia registrada en Persona debe tener longitud entre 9 y 12")},
    {{tipo_documento::ruc, tipo_documento::ruc, tipo_documento::ruc},
     ruc_valido,
     {"01.003.016", "id_persona", "RUC válido de 14 caracteres", "El RUC registrado en Personas no es válido."}},
    {{tipo_documento::pasaporte_nacional, tipo_documento::pasaporte_extranjero, tipo_documento::pasaporte_nacional},
     pasaporte_valido,
     {"01.003.017", "id_persona", "Pasaporte alfanumérico de 6 a 20 caracteres",
      "El pasaporte contiene caracteres o longitud inválidos."}},
    {{tipo_documento::carne_cancilleria, tipo_documento::decreto_creacion, tipo_documento::otra_identificacion},
     identificacion_generica_valida,
     {"01.003.010", "id_persona", "Identificación alfanumérica válida de 3 a 20 caracteres",
      "La identificación especial no contiene un formato válido."}},
};

// Step 10: residence or complementary identification.
constexpr Regla RESIDENCIA_INVALIDA{"01.003.025", "id_cedula_residencia",
                                    "Identificación de residencia o pasaporte válida",
                                    "El valor de la cédula de residencia no es válido."};
constexpr Regla RESIDENCIA_DISTINTA{
    "01.003.025", "id_cedula_residencia", "",
    "Para los documentos 3, 4 y 5, el identificador de residencia o pasaporte debe repetirse en ambos campos."};
constexpr Regla COMPLEMENTARIA_INVALIDA{"01.003.025", "id_cedula_residencia", "Identificación complementaria válida",
                                        "Debe reportarse el carné de Cancillería o decreto correspondiente."};

// Step 11: coded fields against `catalogos`, in this order.
struct CatalogoPersona {
  ColPersona columna;
  CampoCatalogo campo;
  Regla regla;
};

// Step 11 reports in this order. Every entry also registers its rule through
// declarar_reglas_personas.
constexpr CatalogoPersona CATALOGOS_PERSONA[] = {
    {P::id_tipo_persona, F::id_tipo_persona,
     {"01.003.001", "id_tipo_persona", "", "Valor fuera de catálogo para id_tipo_persona"}},
    {P::id_tipo_documento, F::id_tipo_documento,
     {"01.003.002", "id_tipo_documento", "", "Valor fuera de catálogo para id_tipo_documento"}},
    {P::id_genero, F::id_genero, {"01.003.022", "id_genero", "", "Valor fuera de catálogo para id_genero"}},
    {P::id_estado_civil, F::id_estado_civil,
     {"01.003.021", "id_estado_civil", "", "Valor fuera de catálogo para id_estado_civil"}},
    {P::id_pais, F::id_pais, {"01.003.007", "id_pais", "", "Valor fuera de catálogo para id_pais"}},
    {P::id_tipo_grupo, F::id_tipo_grupo,
     {"01.003.020", "id_tipo_grupo", "", "Valor fuera de catálogo para id_tipo_grupo"}},
    {P::pep, F::pep, {"01.003.032", "pep", "", "Valor fuera de catálogo para pep"}},
    {P::id_tipo_persona_juridica, F::id_tipo_persona_juridica,
     {"01.003.031", "id_tipo_persona_juridica", "", "Valor fuera de catálogo para id_tipo_persona_juridica"}},
};

// Step 12: gender and civil state of every person, with codes of their own.
constexpr Regla GENERO_FUERA_CATALOGO{"01.003.005", "id_genero", "",
                                      "El género de la persona natural debe existir en catálogo."};
constexpr Regla ESTADO_CIVIL_FUERA_CATALOGO{"01.003.006", "id_estado_civil", "",
                                            "El estado civil debe existir en catálogo."};

// Step 13: document type by person type.
constexpr Regla DOCUMENTO_PERSONA_NATURAL{"01.003.014", "id_tipo_documento", "",
                                          "El tipo de documento no es aplicable a persona natural."};
constexpr Regla DOCUMENTO_PERSONA_JURIDICA{"01.003.015", "id_tipo_documento", "",
                                           "El tipo de documento no es aplicable a persona jurídica."};

// Step 14: legal persons.
constexpr Regla GENERO_JURIDICA{"01.003.013", "id_genero", "", "Persona jurídica debe tener género = 0 (No Aplica)"};
constexpr Regla GENERO_JURIDICA_NO_APLICA{"01.003.029", "id_genero", "",
                                          "El género de persona jurídica debe ser No Aplica"};
constexpr Regla ESTADO_CIVIL_JURIDICA{"01.003.027", "id_estado_civil", "",
                                      "Persona jurídica debe tener estado civil = 0 (No Aplica)"};
constexpr Regla TIPO_JURIDICA{"01.003.031", "id_tipo_persona_juridica", "",
                              "Persona jurídica debe tener id_tipo_persona_juridica = 1 o 2"};

// Step 15: natural persons.
constexpr Regla TIPO_JURIDICA_NATURAL{"01.003.031", "id_tipo_persona_juridica", "",
                                      "Persona natural debe tener id_tipo_persona_juridica = 0"};
constexpr Regla GENERO_NATURAL{"01.003.028", "id_genero", "", "Persona natural debe tener género femenino o masculino"};
constexpr Regla ESTADO_CIVIL_NATURAL{"01.003.026", "id_estado_civil", "",
                                     "Persona natural debe tener estado civil aplicable"};

bool _es_digito(char c) { return c >= '0' && c <= '9'; }
bool _es_alfanumerico_ascii(char c) { return _es_digito(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An empty text passes, so callers check the length first.
bool _solo_digitos(std::string_view t) {
  for (const char c : t)
    if (!_es_digito(c)) return false;
  return true;
}

// `t` has between `minimo` and `maximo` characters, each an ASCII letter, a digit or one of `otros`.
bool _identificacion_ascii(std::string_view t, size_t minimo, size_t maximo, std::string_view otros) {
  // Example: with minimum 6 and `otros` "-", "AB-123" passes, while "AB 123" fails on the space.
  if (t.size() < minimo || t.size() > maximo) return false;
  for (const char c : t)
    if (!_es_alfanumerico_ascii(c) && otros.find(c) == std::string_view::npos) return false;
  return true;
}

// The codes of a catalogue as a hash set of views into it; empty when there is none.
ConjuntoVistas _conjunto(const std::set<std::string>* codigos) {
  ConjuntoVistas r;
  // A null catalogue gives an empty set, and the steps read an empty set as "skip the catalogue
  // check". The views point into the strings of `codigos`.
  if (!codigos) return r;
  r.reservar(codigos->size());
  for (const std::string& codigo : *codigos) r.insertar(codigo);
  return r;
}

// What the pass computes once: the date bounds and the texts built from them.
struct PasadaPersona {
  const EntornoReglas& e;
  LimitesNacimiento limites;
  std::string esperado_corte, esperado_primera, esperado_ultima, detalle_edad;
  ConjuntoVistas actividades, municipios;  // empty switches the catalogue check off

  // Everything here depends only on the environment, so it is built once per call of
  // pasada_persona rather than once per row.
  explicit PasadaPersona(const EntornoReglas& entorno)
      : e(entorno), limites(calcular_limites_nacimiento(entorno.entradas)) {
    esperado_corte = "<= " + e.corte;
    if (limites.primera) esperado_primera = ">= " + texto_yyyymmdd(*limites.primera);
    if (limites.ultima) esperado_ultima = "<= " + texto_yyyymmdd(*limites.ultima);
    // The message uses the clamped age, so a negative setting reads as 0.
    detalle_edad = "La persona natural debe tener más de " + std::to_string(limites.edad) + " años.";
    actividades = _conjunto(e.entradas.actividades);
    municipios = _conjunto(e.entradas.municipios);
  }
};

// One person record with the values several rules share, each read once.
struct FilaPersona {
  // The identifier and the five codes used by several steps are read here, once per row.
  FilaPersona(const VistaPersona& v, size_t f)
      : vista(v),
        fila(f),
        pid(v.texto(f, P::id_persona)),
        tp(v.entero(f, P::id_tipo_persona)),
        documento(v.entero(f, P::id_tipo_documento)),
        genero(v.entero(f, P::id_genero)),
        estado_civil(v.entero(f, P::id_estado_civil)),
        tipo_juridica(v.entero(f, P::id_tipo_persona_juridica)) {}

  std::string_view texto(ColPersona c) const { return vista.texto(fila, c); }
  // The column as a code, taken from the values already read when it is one of them.
  Codigo codigo(ColPersona c) const {
    switch (c) {
      case P::id_tipo_persona: return tp;
      case P::id_tipo_documento: return documento;
      case P::id_genero: return genero;
      case P::id_estado_civil: return estado_civil;
      case P::id_tipo_persona_juridica: return tipo_juridica;
      default: return vista.entero(fila, c);
    }
  }
  // A person type in neither group is natural for no step and legal for no step, so steps 5, 13,
  // 14 and 15 report nothing for it.
  bool natural() const { return es_uno_de(tp, tipo_persona::NATURALES); }
  bool juridica() const { return es_uno_de(tp, tipo_persona::JURIDICAS); }

  const VistaPersona& vista;
  size_t fila;
  std::string_view pid;
  Codigo tp, documento, genero, estado_civil, tipo_juridica;
  std::optional<Fecha> nacimiento;  // set by the birth-date step
};

// The sink bound to one person record: "ICC_Persona" and the record's id_persona text.
class SalidaPersona {
public:
  SalidaPersona(Hallazgos& h, std::string_view pid) : h_(h), pid_(pid) {}
  void agregar(const Regla& regla, Textos textos = {}) {
    h_.agregar(Lista::persona, ARCHIVO_PERSONA, pid_, regla, std::move(textos));
  }
  // A finding whose Registro is not the identifier.
  void agregar_en(std::string_view registro, const Regla& regla, Textos textos = {}) {
    h_.agregar(Lista::persona, ARCHIVO_PERSONA, registro, regla, std::move(textos));
  }

private:
  Hallazgos& h_;
  std::string_view pid_;
};

void _identificador(const PasadaPersona&, const FilaPersona& f, SalidaPersona& s) {  // 1, 2
  // The row number is 1-based: row 0 gives Registro "1". The dot check below runs independently.
  if (f.pid.empty()) s.agregar_en(std::to_string(f.fila + 1), IDENTIFICACION_VACIA);
  if (f.pid.find('.') != std::string_view::npos) s.agregar(IDENTIFICACION_CON_PUNTOS, {.valor = std::string(f.pid)});
}

void _fecha_nacimiento(const PasadaPersona& p, FilaPersona& f, SalidaPersona& s) {  // 3, 4
  const std::string_view texto = f.texto(P::fecha_nacimiento);
  // An empty date returns early and leaves `nacimiento` absent, so step 5 skips the record.
  if (texto.empty()) {
    s.agregar(NACIMIENTO_VACIO);
    return;
  }
  // The parsed date is kept even when it is after the cut-off, so step 5 still compares it with
  // the age bounds.
  f.nacimiento = leer_fecha_yyyymmdd(texto);
  if (!f.nacimiento) s.agregar(NACIMIENTO_INVALIDO, {.valor = std::string(texto)});
  else if (*f.nacimiento > p.e.entradas.fecha_corte)
    s.agregar(NACIMIENTO_POSTERIOR_CORTE, {.valor = std::string(texto), .esperado = p.esperado_corte});
}

void _edad_persona_natural(const PasadaPersona& p, const FilaPersona& f, SalidaPersona& s) {  // 5
  if (!f.natural() || !f.nacimiento) return;
  const std::string_view texto = f.texto(P::fecha_nacimiento);
  // The two bounds are checked independently, and each is skipped when it is absent.
  if (p.limites.primera && *f.nacimiento < *p.limites.primera)
    s.agregar(MAYOR_CIEN_ANIOS, {.valor = std::string(texto), .esperado = p.esperado_primera});
  if (p.limites.ultima && *f.nacimiento > *p.limites.ultima)
    s.agregar(EDAD_MINIMA, {.valor = std::string(texto), .esperado = p.esperado_ultima, .detalle = p.detalle_edad});
}

void _actividad_economica(const PasadaPersona& p, const FilaPersona& f, SalidaPersona& s) {  // 6
  const std::string_view texto = f.texto(P::id_actividad_economica);
  const Regla* regla = nullptr;
  // Only the first branch that applies sets the rule, so each record gets at most one activity
  // finding.
  if (texto.empty() || texto == "N/D") regla = &ACTIVIDAD_VACIA;
  else if ((texto.size() != 7 && texto.size() != 8) || !_solo_digitos(texto)) regla = &ACTIVIDAD_FORMATO;
  else {
    // The catalogue form: padded with zeros to eight digits.
    char relleno[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
    // The digits are right-aligned in the zero buffer. Example: "1234567" becomes "01234567". The
    // view points into this local buffer and is used only inside this block.
    std::copy(texto.begin(), texto.end(), relleno + 8 - texto.size());
    const std::string_view codigo(relleno, 8);
    // With no catalogue loaded, the membership check is skipped, but the last-level check still
    // runs.
    if (!p.actividades.empty() && !p.actividades.contains(codigo)) regla = &ACTIVIDAD_CATALOGO;
    else if (codigo.ends_with("00")) regla = &ACTIVIDAD_ULTIMO_NIVEL;
  }
  if (regla) s.agregar(*regla, {.valor = std::string(texto)});
}

void _municipio(const PasadaPersona& p, const FilaPersona& f, SalidaPersona& s) {  // 7
  const std::string_view texto = f.texto(P::id_municipio);
  // The municipality is not padded. It must be exactly 8 digits, and it is checked against the
  // catalogue only when one is loaded.
  if (texto.size() != 8 || !_solo_digitos(texto)) s.agregar(MUNICIPIO_FORMATO, {.valor = std::string(texto)});
  else if (!p.municipios.empty() && !p.municipios.contains(texto))
    s.agregar(MUNICIPIO_CATALOGO, {.valor = std::string(texto)});
}

void _nombre(const PasadaPersona&, const FilaPersona& f, SalidaPersona& s) {  // 8
  const std::string_view texto = f.texto(P::nombre);
  if (!texto_nombre_valido(texto)) s.agregar(NOMBRE_INVALIDO, {.valor = std::string(texto)});
}

void _identificacion_por_documento(const PasadaPersona&, const FilaPersona& f, SalidaPersona& s) {  // 9
  // When the document code tests false, the step does nothing.
  if (!f.documento) return;
  for (const DocumentoPersona& d : DOCUMENTOS_PERSONA) {
    if (!es_uno_de(f.documento, d.documentos)) continue;
    if (!d.valido(f.pid)) s.agregar(d.regla, {.valor = std::string(f.pid)});
  }
}

void _cedula_residencia(const PasadaPersona&, const FilaPersona& f, SalidaPersona& s) {  // 10
  const std::string_view cr = f.texto(P::id_cedula_residencia);
  // Residence and passport types need 6 to 20 ASCII letters, digits or hyphens, and the value must
  // also repeat the identifier exactly. The length and character check comes first, so an invalid
  // value is never also reported as different.
  if (es_uno_de(f.documento, tipo_documento::RESIDENCIA_O_PASAPORTE)) {
    if (!_identificacion_ascii(cr, 6, 20, "-")) s.agregar(RESIDENCIA_INVALIDA, {.valor = std::string(cr)});
    else if (cr != f.pid)
      s.agregar(RESIDENCIA_DISTINTA, {.valor = std::string(cr), .esperado = std::string(f.pid)});
  } else if (es_uno_de(f.documento, {tipo_documento::carne_cancilleria, tipo_documento::decreto_creacion})) {
    if (!_identificacion_ascii(cr, 3, 20, "/-")) s.agregar(COMPLEMENTARIA_INVALIDA, {.valor = std::string(cr)});
  }
}

void _catalogos_persona(const PasadaPersona& p, const FilaPersona& f, SalidaPersona& s) {  // 11
  for (const CatalogoPersona& c : CATALOGOS_PERSONA) {
    const ConjuntoCodigos& conjunto = p.e.catalogos[c.campo];
    if (!conjunto.contiene(f.codigo(c.columna)))
      s.agregar(c.regla, {.valor = std::string(f.texto(c.columna)), .esperado = "Uno de " + conjunto.texto_lista()});
  }
}

// Gender and civil state are checked against the same catalogues as step 11, but under separate
// codes. A value outside the catalogue is reported under both, and either code can be disabled
// alone.
void _genero_estado_civil(const PasadaPersona& p, const FilaPersona& f, SalidaPersona& s) {  // 12
  const EntornoReglas& e = p.e;
  const ConjuntoCodigos& generos = e.catalogos[F::id_genero];
  if (!generos.contiene(f.genero))
    s.agregar(GENERO_FUERA_CATALOGO, {.valor = e.descrito("id_genero", f.genero),
                                      .esperado = e.lista_descrita("id_genero", generos.codigos())});
  const ConjuntoCodigos& estados = e.catalogos[F::id_estado_civil];
  if (!estados.contiene(f.estado_civil))
    s.agregar(ESTADO_CIVIL_FUERA_CATALOGO, {.valor = e.descrito("id_estado_civil", f.estado_civil),
                                            .esperado = e.lista_descrita("id_estado_civil", estados.codigos())});
}

void _documento_por_tipo_persona(const PasadaPersona& p, const FilaPersona& f, SalidaPersona& s) {  // 13
  const EntornoReglas& e = p.e;
  if (f.natural() && !es_uno_de(f.documento, tipo_documento::DE_PERSONA_NATURAL))
    s.agregar(DOCUMENTO_PERSONA_NATURAL,
              {.valor = e.descrito("id_tipo_documento", f.documento),
               .esperado = e.lista_descrita("id_tipo_documento", tipo_documento::DE_PERSONA_NATURAL)});
  if (f.juridica() && !es_uno_de(f.documento, tipo_documento::DE_PERSONA_JURIDICA))
    s.agregar(DOCUMENTO_PERSONA_JURIDICA,
              {.valor = e.descrito("id_tipo_documento", f.documento),
               .esperado = e.lista_descrita("id_tipo_documento", tipo_documento::DE_PERSONA_JURIDICA)});
}

void _persona_juridica(const PasadaPersona& p, const FilaPersona& f, SalidaPersona& s) {  // 14
  if (!f.juridica()) return;
  const EntornoReglas& e = p.e;
  // A legal person whose gender is not "no aplica" gets two findings, one under each of the two
  // codes.
  if (f.genero != genero::no_aplica) {
    const std::string esperado = e.descrito("id_genero", Codigo(genero::no_aplica));
    s.agregar(GENERO_JURIDICA, {.valor = e.descrito("id_genero", f.genero), .esperado = esperado});
    s.agregar(GENERO_JURIDICA_NO_APLICA, {.valor = e.descrito("id_genero", f.genero), .esperado = esperado});
  }
  if (f.estado_civil != estado_civil::no_aplica)
    s.agregar(ESTADO_CIVIL_JURIDICA, {.valor = e.descrito("id_estado_civil", f.estado_civil),
                                      .esperado = e.descrito("id_estado_civil", Codigo(estado_civil::no_aplica))});
  // A legal person must carry one of these two types. Any other value, including "no aplica", is
  // reported.
  constexpr std::array<int64_t, 2> TIPOS_JURIDICA = {tipo_persona_juridica::con_fines_de_lucro,
                                                     tipo_persona_juridica::sin_fines_de_lucro};
  if (!es_uno_de(f.tipo_juridica, TIPOS_JURIDICA))
    s.agregar(TIPO_JURIDICA, {.valor = e.descrito("id_tipo_persona_juridica", f.tipo_juridica),
                              .esperado = e.lista_descrita("id_tipo_persona_juridica", TIPOS_JURIDICA)});
}

void _persona_natural(const PasadaPersona& p, const FilaPersona& f, SalidaPersona& s) {  // 15
  if (!f.natural()) return;
  const EntornoReglas& e = p.e;
  if (f.tipo_juridica != tipo_persona_juridica::no_aplica)
    s.agregar(TIPO_JURIDICA_NATURAL,
              {.valor = e.descrito("id_tipo_persona_juridica", f.tipo_juridica),
               .esperado = e.descrito("id_tipo_persona_juridica", Codigo(tipo_persona_juridica::no_aplica))});
  // Only "no aplica" is reported here. Other values outside the catalogue are left to steps 11 and
  // 12.
  if (f.genero == genero::no_aplica)
    s.agregar(GENERO_NATURAL, {.valor = e.descrito("id_genero", f.genero),
                               .esperado = e.lista_descrita("id_genero", {genero::masculino, genero::femenino})});
  if (f.estado_civil == estado_civil::no_aplica)
    s.agregar(ESTADO_CIVIL_NATURAL,
              {.valor = e.descrito("id_estado_civil", f.estado_civil),
               .esperado = e.lista_descrita("id_estado_civil",
                                            {estado_civil::soltero, estado_civil::casado, estado_civil::union_de_hecho,
                                             estado_civil::divorciado, estado_civil::viudo})});
}

}  // namespace

void declarar_reglas_personas(ReglasDeclaradas& reglas) {
  // The per-record rules are registered first, then the rule inside each entry of the two tables.
  // The tables are constexpr and local to this file, so these addresses stay valid.
  for (const Regla* r : {&PERSONA_DUPLICADA, &IDENTIFICACION_VACIA, &IDENTIFICACION_CON_PUNTOS, &NACIMIENTO_VACIO,
                         &NACIMIENTO_INVALIDO, &NACIMIENTO_POSTERIOR_CORTE, &MAYOR_CIEN_ANIOS, &EDAD_MINIMA,
                         &ACTIVIDAD_VACIA, &ACTIVIDAD_FORMATO, &ACTIVIDAD_CATALOGO, &ACTIVIDAD_ULTIMO_NIVEL,
                         &MUNICIPIO_FORMATO, &MUNICIPIO_CATALOGO, &NOMBRE_INVALIDO})
    reglas.push_back(r);
  for (const DocumentoPersona& d : DOCUMENTOS_PERSONA) reglas.push_back(&d.regla);
  for (const Regla* r : {&RESIDENCIA_INVALIDA, &RESIDENCIA_DISTINTA, &COMPLEMENTARIA_INVALIDA}) reglas.push_back(r);
  for (const CatalogoPersona& c : CATALOGOS_PERSONA) reglas.push_back(&c.regla);
  for (const Regla* r : {&GENERO_FUERA_CATALOGO, &ESTADO_CIVIL_FUERA_CATALOGO, &DOCUMENTO_PERSONA_NATURAL,
                         &DOCUMENTO_PERSONA_JURIDICA, &GENERO_JURIDICA, &GENERO_JURIDICA_NO_APLICA,
                         &ESTADO_CIVIL_JURIDICA, &TIPO_JURIDICA, &TIPO_JURIDICA_NATURAL, &GENERO_NATURAL,
                         &ESTADO_CIVIL_NATURAL})
    reglas.push_back(r);
}

void duplicados_persona(const EntornoReglas& e, Hallazgos& h) {
  const VistaPersona vista(e.persona());
  const size_t n = vista.num_filas();
  // Without the column every record reads as the empty identifier.
  if (!vista.tiene(P::id_persona)) {
    // One finding with an empty Registro stands for all the records. A table of one row cannot
    // have a duplicate.
    if (n > 1) h.agregar(Lista::persona, ARCHIVO_PERSONA, "", PERSONA_DUPLICADA, {});
    return;
  }
  const IndicesCruce& ic = e.cruces;
  // When the cross index holds as many identifiers as there are rows, there is nothing to count.
  if (ic.ids_persona.size() == n) return;  // every identifier distinct: the usual case
  // Records per identifier, counted at its first record; first records come in order of first occurrence.
  std::vector<uint32_t> veces(n, 0);
  // primera_persona maps each row to the row of the first record with the same identifier.
  // Example: identifiers A, B, A give [0, 1, 0], so veces becomes [2, 1, 0] and A is reported
  // once, at row 0.
  for (size_t fila = 0; fila < n; ++fila) ++veces[ic.primera_persona[fila]];
  for (size_t fila = 0; fila < n; ++fila)
    if (veces[fila] > 1) {
      const std::string_view id = vista.texto(fila, P::id_persona);
      h.agregar(Lista::persona, ARCHIVO_PERSONA, id, PERSONA_DUPLICADA, {.valor = std::string(id)});
    }
}

void pasada_persona(const EntornoReglas& e, Hallazgos& h, size_t desde, size_t hasta) {
  const VistaPersona vista(e.persona());
  // The range is [desde, min(hasta, n)), so callers can cover the table in several ranges. An
  // empty range returns before anything is built.
  const size_t n = std::min(hasta, vista.num_filas());
  if (desde >= n) return;
  const PasadaPersona p(e);
  for (size_t fila = desde; fila < n; ++fila) {
    comprobar_cada(fila);
    FilaPersona f(vista, fila);
    SalidaPersona s(h, f.pid);
    _identificador(p, f, s);                 // 1, 2
    _fecha_nacimiento(p, f, s);              // 3, 4
    _edad_persona_natural(p, f, s);          // 5
    _actividad_economica(p, f, s);           // 6
    _municipio(p, f, s);                     // 7
    _nombre(p, f, s);                        // 8
    _identificacion_por_documento(p, f, s);  // 9
    _cedula_residencia(p, f, s);             // 10
    _catalogos_persona(p, f, s);             // 11
    _genero_estado_civil(p, f, s);           // 12
    _documento_por_tipo_persona(p, f, s);    // 13
    _persona_juridica(p, f, s);              // 14
    _persona_natural(p, f, s);               // 15
    // Step 16 writes to `h` directly rather than through `s`, and it gets the row and the
    // identifier.
    regla_credito_persona(e, fila, f.pid, h);  // 16
  }
}

}  // namespace zema
