#include "rules/clasificacion_provision.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <unordered_map>

#include <fmt/format.h>

#include "intake/conversiones.h"
#include "intake/segundo_plano.h"
#include "rules/entorno.h"
#include "rules/tabla_hash.h"

namespace zema {

namespace {

using C = ColCredito;

constexpr Regla CLASIFICACION_DIAS{
    "CLASIFICACION_DIAS", "id_clasificacion_credito", "",
    "La clasificación reportada es menor al riesgo mínimo determinado por días de mora principal y contagio."};

// Minimum provision: every code shares the field and the detail.
constexpr std::string_view DETALLE_PROVISION = "Provisión inferior al mínimo requerido por clasificación y grupo";
constexpr Regla PROVISION_MINIMA{"PROVISION_MINIMA", "provision", "", DETALLE_PROVISION};

// The provision classifications of the code table, in its column order.
constexpr std::array<int64_t, 8> COLUMNAS_PROVISION = {1, 2, 3, 4, 7, 8, 9, 5};  // A B C D D1 D2 D3 E

// Minimum-provision rule of groups 1-3 by provision classification; an empty
// code means the pair has no rule of its own and reports PROVISION_MINIMA.
constexpr Regla PROVISION_POR_GRUPO[3][8] = {
    {{"01.001.120", "provision", "", DETALLE_PROVISION},
     {"01.001.121", "provision", "", DETALLE_PROVISION},
     {"01.001.122", "provision", "", DETALLE_PROVISION},
     {"01.001.123", "provision", "", DETALLE_PROVISION},
     {"01.001.124", "provision", "", DETALLE_PROVISION},
     {"01.001.125", "provision", "", DETALLE_PROVISION},
     {"01.001.126", "provision", "", DETALLE_PROVISION},
     {"01.001.127", "provision", "", DETALLE_PROVISION}},
    {{"01.001.128", "provision", "", DETALLE_PROVISION},
     {"01.001.129", "provision", "", DETALLE_PROVISION},
     {"01.001.130", "provision", "", DETALLE_PROVISION},
     {"01.001.131", "provision", "", DETALLE_PROVISION},
     {"01.001.132", "provision", "", DETALLE_PROVISION},
     {"01.001.133", "provision", "", DETALLE_PROVISION},
     {"01.001.134", "provision", "", DETALLE_PROVISION},
     {"01.001.135", "provision", "", DETALLE_PROVISION}},
    {{"01.001.136", "provision", "", DETALLE_PROVISION},
     {"01.001.137", "provision", "", DETALLE_PROVISION},
     {"01.001.138", "provision", "", DETALLE_PROVISION},
     {"01.001.139", "provision", "", DETALLE_PROVISION},
     {},
     {},
     {},
     {"01.001.140", "provision", "", DETALLE_PROVISION}},
};

constexpr Regla INTERESES_PERSONAL_D_E{
    "01.001.049", "interes_corriente/interes_vencidos", "0/0",
    "Crédito personal/hipotecario/CDE con clasificación D/E no debe registrar intereses salvo saneados"};
constexpr Regla INTERESES_MICROCREDITO_D_E{"01.001.075", "interes_corriente/interes_vencidos", "0/0",
                                           "Microcrédito con clasificación D/E no debe registrar intereses salvo "
                                           "saneados"};

// Never evaluated: the manual does not say in which periods each classification applies.
constexpr Regla CLASIFICACION_HABILITADA{"01.001.141", "", "", "", Requisito::no_evaluable};

// The rule of a short provision for the group and provision classification.
const Regla& _regla_provision(Codigo grupo, Codigo clasificacion) {
  if (!grupo || *grupo < 1 || *grupo > 3 || !clasificacion) return PROVISION_MINIMA;
  for (size_t i = 0; i < COLUMNAS_PROVISION.size(); ++i)
    if (COLUMNAS_PROVISION[i] == *clasificacion) {
      const Regla& r = PROVISION_POR_GRUPO[*grupo - 1][i];
      return r.codigo.empty() ? PROVISION_MINIMA : r;
    }
  return PROVISION_MINIMA;
}

// Inclusive upper bounds of A, B, C and D in days past due, by group 1-4; above the last, E.
constexpr double LIMITES_DIAS[4][4] = {
    {15, 30, 60, 90},
    {30, 60, 90, 180},
    {60, 90, 120, 180},
    {30, 60, 90, 180},
};

constexpr int64_t CLAS_E = 5;

Codigo _esperada_por_dias(Codigo grupo, double dias) {
  if (!grupo || *grupo < 1 || *grupo > 4) return std::nullopt;
  const auto& limites = LIMITES_DIAS[*grupo - 1];
  for (int64_t i = 0; i < 4; ++i)
    if (dias <= limites[i]) return i + 1;
  return CLAS_E;
}

// The expected classification of a credit: by the day table, E for a written-off credit.
Codigo _esperada(Codigo grupo, double dias, Codigo situ) {
  return situ == 6 ? Codigo(CLAS_E) : _esperada_por_dias(grupo, dias);
}

bool _es_d_o_e(Codigo clasificacion) { return es_uno_de(clasificacion, {4, 5, 7, 8, 9}); }

// The classifications of one credit that both the rules and the sheet need.
struct CalculoCredito {
  const FraccionesGrupo* fracciones;
  Codigo esperada, contagio, minima, provision;
};

CalculoCredito _calcular(const BaseClasificacion& b, size_t fila, Codigo grupo, Codigo clas, Codigo estado,
                         Codigo situ, double dias) {
  CalculoCredito c;
  c.fracciones = &b.fracciones_de(grupo);
  c.esperada = _esperada(grupo, dias, situ);
  c.contagio = b.contagio(fila);
  c.minima = clasificacion_mayor_riesgo({c.esperada, c.contagio}, *c.fracciones);
  const Codigo propia =
      estado == 7 || !c.esperada ? clas : clasificacion_mayor_riesgo({clas, c.esperada}, *c.fracciones);
  c.provision = clasificacion_mayor_riesgo({propia, c.contagio}, *c.fracciones);
  return c;
}

// `v` rounded to two decimals half to even on its stored binary value.
double _redondear_centavos(double v) {
  const std::string texto = fmt::format("{:.2f}", v);
  double r = v;
  std::from_chars(texto.data(), texto.data() + texto.size(), r);
  return r;
}

// The name of a code when the table names it, otherwise the code; empty when absent.
template <size_t N>
Valor _nombre_o_codigo(Codigo codigo, const std::array<std::string_view, N>& nombres) {
  if (!codigo) return Vacio{};
  if (*codigo >= 0 && *codigo < static_cast<int64_t>(N) && !nombres[static_cast<size_t>(*codigo)].empty())
    return std::string(nombres[static_cast<size_t>(*codigo)]);
  return *codigo;
}

Valor _codigo(Codigo codigo) { return codigo ? Valor(*codigo) : Valor(Vacio{}); }

Valor _booleano(std::optional<bool> b) { return b ? Valor(*b) : Valor(Vacio{}); }

// The texts joined with ", ", leaving out `excluido` when `excluir`.
std::string _unir(const std::string_view* textos, size_t n, std::string_view excluido = {}, bool excluir = false) {
  std::string r;
  for (size_t i = 0; i < n; ++i) {
    if (excluir && textos[i] == excluido) continue;
    if (!r.empty()) r += ", ";
    r += textos[i];
  }
  return r;
}

// A run of indices viewed as a key: the sorted persons of one credit.
struct ClavePersonas {
  const uint32_t* datos;
  size_t largo;
  bool operator==(const ClavePersonas& o) const {
    return largo == o.largo && std::equal(datos, datos + largo, o.datos);
  }
};

struct HashPersonas {
  size_t operator()(const ClavePersonas& k) const {
    uint64_t h = 1469598103934665603ull ^ k.largo;
    for (size_t i = 0; i < k.largo; ++i) h = (h ^ k.datos[i]) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

// Pairs (a, b) without repeats, grouped by a: `inicio[a]..inicio[a+1]` index `valores`, ascending.
struct Adyacencia {
  std::vector<uint32_t> inicio;
  std::vector<uint32_t> valores;
};

Adyacencia _adyacencia(std::vector<std::pair<uint32_t, uint32_t>> pares, size_t num_origenes) {
  std::sort(pares.begin(), pares.end());
  pares.erase(std::unique(pares.begin(), pares.end()), pares.end());
  Adyacencia a;
  a.inicio.assign(num_origenes + 1, 0);
  a.valores.reserve(pares.size());
  for (const auto& [origen, destino] : pares) {
    ++a.inicio[origen + 1];
    a.valores.push_back(destino);
  }
  for (size_t i = 0; i < num_origenes; ++i) a.inicio[i + 1] += a.inicio[i];
  return a;
}

}  // namespace

FraccionesGrupo::FraccionesGrupo(const PorcentajesProvision& porcentajes, Codigo grupo) {
  if (!grupo || *grupo < 1 || *grupo > 4) return;
  const auto g = porcentajes.find(static_cast<int>(*grupo));
  if (g == porcentajes.end()) return;
  for (const auto& [clasificacion, fraccion] : g->second)
    if (clasificacion >= 1 && clasificacion <= 9) {
      fraccion_[static_cast<size_t>(clasificacion)] = fraccion;
      presentes_.set(static_cast<size_t>(clasificacion));
    }
}

ClasificacionEsperada clasificacion_y_pct_esperados(Codigo grupo, double dias,
                                                    const PorcentajesProvision* porcentajes) {
  if (!porcentajes) {
    const PorcentajesProvision leidos = cargar_configuracion_provision().porcentajes;
    return {_esperada_por_dias(grupo, dias), FraccionesGrupo(leidos, grupo)};
  }
  return {_esperada_por_dias(grupo, dias), FraccionesGrupo(*porcentajes, grupo)};
}

ClaveRiesgo clave_riesgo_clasificacion(Codigo clasificacion, const FraccionesGrupo& fracciones) {
  if (!clasificacion || *clasificacion < 1 || *clasificacion > 9) return {};
  const size_t i = static_cast<size_t>(*clasificacion);
  return {NIVEL_RIESGO_CLASIFICACION[i], fracciones.de(clasificacion).value_or(0.0), ORDEN_DESEMPATE_CLASIFICACION[i]};
}

Codigo clasificacion_mayor_riesgo(std::initializer_list<Codigo> clasificaciones, const FraccionesGrupo& fracciones) {
  Codigo mayor;
  ClaveRiesgo clave_mayor;
  for (const Codigo c : clasificaciones) {
    if (!c) continue;
    const ClaveRiesgo clave = clave_riesgo_clasificacion(c, fracciones);
    if (!mayor || clave > clave_mayor) {
      mayor = c;
      clave_mayor = clave;
    }
  }
  return mayor;
}

std::optional<bool> clasificacion_cumple_minimo(Codigo reportada, Codigo minima, const FraccionesGrupo& fracciones) {
  if (!reportada || !minima) return std::nullopt;
  return clave_riesgo_clasificacion(reportada, fracciones) >= clave_riesgo_clasificacion(minima, fracciones);
}

bool clasificacion_excluye_interes(Codigo grupo, Codigo clasificacion, Codigo situacion) {
  return situacion != 6 && es_uno_de(grupo, {1, 2, 3, 4}) && _es_d_o_e(clasificacion);
}

bool no_requiere_provision(Codigo situacion, Codigo estado) {
  return situacion == 6 || es_uno_de(estado, {10, 11});
}

void declarar_reglas_clasificacion_provision(ReglasDeclaradas& reglas) {
  reglas.push_back(&CLASIFICACION_DIAS);
  for (const auto& fila : PROVISION_POR_GRUPO)
    for (const Regla& r : fila)
      if (!r.codigo.empty()) reglas.push_back(&r);
  reglas.push_back(&PROVISION_MINIMA);
  reglas.push_back(&INTERESES_PERSONAL_D_E);
  reglas.push_back(&INTERESES_MICROCREDITO_D_E);
  reglas.push_back(&CLASIFICACION_HABILITADA);
}

Codigo BaseClasificacion::contagio(size_t fila) const {
  if (fila >= conjunto_fila.size() || conjunto_fila[fila] < 0) return std::nullopt;
  return conjuntos[static_cast<size_t>(conjunto_fila[fila])].contagio;
}

std::string BaseClasificacion::fuentes(size_t fila, std::string_view cid) const {
  if (fila >= conjunto_fila.size() || conjunto_fila[fila] < 0) return {};
  const ConjuntoPersonas& c = conjuntos[static_cast<size_t>(conjunto_fila[fila])];
  return _unir(portadores.data() + c.primer_portador, c.num_portadores, limpiar_texto(cid), true);
}

std::string BaseClasificacion::personas(size_t fila) const {
  if (fila >= conjunto_fila.size() || conjunto_fila[fila] < 0) return {};
  const ConjuntoPersonas& c = conjuntos[static_cast<size_t>(conjunto_fila[fila])];
  return _unir(personas_conjuntos.data() + c.primera_persona, c.num_personas);
}

BaseClasificacion calcular_base_clasificacion(const VistaCredito& credito, const Tabla& credito_persona,
                                              const PorcentajesProvision& porcentajes) {
  BaseClasificacion b;
  for (int64_t g = 1; g <= 4; ++g) b.fracciones[static_cast<size_t>(g)] = FraccionesGrupo(porcentajes, g);
  const size_t n = credito.num_filas();
  b.conjunto_fila.assign(n, -1);
  const int col_credito = credito_persona.indice_columna("id_credito");
  const int col_persona = credito_persona.indice_columna("id_persona");
  if (credito_persona.num_filas() == 0 || col_credito < 0 || col_persona < 0) return b;

  // Relations: credits and persons numbered in order of first appearance.
  TablaHash<std::string_view, uint32_t> indice_credito, indice_persona;
  indice_credito.reservar(credito_persona.num_filas());
  indice_persona.reservar(credito_persona.num_filas());
  std::vector<std::string_view> creditos, personas;
  std::vector<std::pair<uint32_t, uint32_t>> credito_a_persona;
  credito_a_persona.reserve(credito_persona.num_filas());
  for (size_t r = 0; r < credito_persona.num_filas(); ++r) {
    const std::string_view c = limpiar_texto(credito_persona.celda(r, static_cast<size_t>(col_credito)));
    const std::string_view p = limpiar_texto(credito_persona.celda(r, static_cast<size_t>(col_persona)));
    if (c.empty() || p.empty()) continue;
    auto [ic, nuevo_c] = indice_credito.insertar(c);
    if (nuevo_c) {
      ic = static_cast<uint32_t>(creditos.size());
      creditos.push_back(c);
    }
    auto [ip, nueva_p] = indice_persona.insertar(p);
    if (nueva_p) {
      ip = static_cast<uint32_t>(personas.size());
      personas.push_back(p);
    }
    credito_a_persona.emplace_back(ic, ip);
  }
  if (creditos.empty()) return b;
  std::vector<std::pair<uint32_t, uint32_t>> persona_a_credito;
  persona_a_credito.reserve(credito_a_persona.size());
  for (const auto& [c, p] : credito_a_persona) persona_a_credito.emplace_back(p, c);
  const Adyacencia personas_de = _adyacencia(std::move(credito_a_persona), creditos.size());
  const Adyacencia creditos_de = _adyacencia(std::move(persona_a_credito), personas.size());

  // Group and base classification of each related credit, by its last row in ICC_Credito.
  struct Base {
    Codigo grupo, clasificacion;
  };
  std::vector<Base> base(creditos.size());
  std::vector<int32_t> relacionado_fila(n, -1);
  for (size_t fila = 0; fila < n; ++fila) {
    const uint32_t* numero = indice_credito.buscar(limpiar_texto(credito.texto(fila, C::id_credito)));
    if (!numero) continue;
    relacionado_fila[fila] = static_cast<int32_t>(*numero);
    const Codigo grupo = credito.entero(fila, C::id_tipo_agrupacion_credito);
    const Codigo estado = credito.entero(fila, C::id_estado_credito);
    const Codigo clas = credito.entero(fila, C::id_clasificacion_credito);
    Codigo base_fila;
    if (estado != 7) {
      const Codigo esperada = _esperada(grupo, credito.decimal(fila, C::dias_mora_principal),
                                        credito.entero(fila, C::id_situacion_credito));
      base_fila = !esperada ? clas : clasificacion_mayor_riesgo({clas, esperada}, b.fracciones_de(grupo));
    }
    base[*numero] = {grupo, base_fila};
  }

  // One contagion per distinct person set: the riskiest base among the credits
  // of those persons, each keyed under its own group's fractions. A set of one
  // person (the usual case) is found by the person, larger sets by their members.
  std::vector<int32_t> conjunto_de_persona(personas.size(), -1);
  std::unordered_map<ClavePersonas, int32_t, HashPersonas> conjunto_por_personas;
  std::vector<int32_t> conjunto_credito(creditos.size(), -1);
  std::vector<int32_t> visto(creditos.size(), -1);
  std::vector<uint32_t> relacionados;
  for (uint32_t c = 0; c < creditos.size(); ++c) {
    const ClavePersonas clave{personas_de.valores.data() + personas_de.inicio[c],
                              personas_de.inicio[c + 1] - personas_de.inicio[c]};
    int32_t& entrada = clave.largo == 1 ? conjunto_de_persona[clave.datos[0]]
                                        : conjunto_por_personas.try_emplace(clave, -1).first->second;
    if (entrada < 0) {
      entrada = static_cast<int32_t>(b.conjuntos.size());
      BaseClasificacion::ConjuntoPersonas conjunto;
      conjunto.primera_persona = static_cast<uint32_t>(b.personas_conjuntos.size());
      conjunto.num_personas = static_cast<uint32_t>(clave.largo);
      relacionados.clear();
      Codigo mayor;
      ClaveRiesgo clave_mayor;
      for (size_t i = 0; i < clave.largo; ++i) {
        const uint32_t p = clave.datos[i];
        b.personas_conjuntos.push_back(personas[p]);
        for (uint32_t j = creditos_de.inicio[p]; j < creditos_de.inicio[p + 1]; ++j) {
          const uint32_t k = creditos_de.valores[j];
          if (visto[k] == entrada || !base[k].clasificacion) continue;
          visto[k] = entrada;
          relacionados.push_back(k);
          const Codigo clas = base[k].clasificacion;
          const ClaveRiesgo clave_k = clave_riesgo_clasificacion(clas, b.fracciones_de(base[k].grupo));
          // Codes outside the table tie at the lowest key: the smallest code wins.
          if (!mayor || clave_k > clave_mayor || (clave_k == clave_mayor && *clas < *mayor)) {
            mayor = clas;
            clave_mayor = clave_k;
          }
        }
      }
      conjunto.contagio = mayor;
      conjunto.primer_portador = static_cast<uint32_t>(b.portadores.size());
      for (const uint32_t k : relacionados)
        if (base[k].clasificacion == mayor) b.portadores.push_back(creditos[k]);
      conjunto.num_portadores = static_cast<uint32_t>(b.portadores.size() - conjunto.primer_portador);
      std::sort(b.portadores.begin() + conjunto.primer_portador, b.portadores.end());
      std::sort(b.personas_conjuntos.begin() + conjunto.primera_persona, b.personas_conjuntos.end());
      b.conjuntos.push_back(conjunto);
    }
    conjunto_credito[c] = entrada;
  }
  for (size_t fila = 0; fila < n; ++fila)
    if (relacionado_fila[fila] >= 0)
      b.conjunto_fila[fila] = conjunto_credito[static_cast<size_t>(relacionado_fila[fila])];
  return b;
}

void paso_clasificacion_provision(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const CalculoCredito c = _calcular(e.clasificacion, f.fila, f.grupo, f.clas, f.estado, f.situ, f.dias);
  const FraccionesGrupo& fracciones = *c.fracciones;

  if (f.estado != 7 && clasificacion_cumple_minimo(f.clas, c.minima, fracciones) == false)
    s.agregar(CLASIFICACION_DIAS, {.valor = e.descrito("id_clasificacion_credito", f.clas),
                                   .esperado = e.descrito("id_clasificacion_credito", c.minima)});

  const double saldo = f.decimal(C::saldo);
  const double corriente = f.decimal(C::interes_corriente);
  const double vencidos = f.decimal(C::interes_vencidos);
  if (!fracciones.vacio() && es_uno_de(f.estado, {6, 8, 9}) && !no_requiere_provision(f.situ, f.estado)) {
    const double base =
        clasificacion_excluye_interes(f.grupo, c.provision, f.situ) ? saldo : saldo + corriente + vencidos;
    const double requerida = base * fracciones.de(c.provision).value_or(0.0);
    const double provision = f.decimal(C::provision);
    if (provision + 0.01 < requerida)
      s.agregar(_regla_provision(f.grupo, c.provision),
                {.valor = formato_monto(provision), .esperado = ">= " + formato_monto(requerida)});
  }

  if (_es_d_o_e(c.provision) && f.situ != 6 && (std::abs(corriente) > 0.01 || std::abs(vencidos) > 0.01)) {
    const Regla* regla = es_uno_de(f.grupo, {2, 3, 4}) ? &INTERESES_PERSONAL_D_E
                         : f.grupo == 1                ? &INTERESES_MICROCREDITO_D_E
                                                       : nullptr;
    if (regla) s.agregar(*regla, {.valor = formato_monto(corriente) + "/" + formato_monto(vencidos)});
  }
}

void construir_tablas_clasificacion(const EntornoReglas& e, TablaValores& clasificacion, TablaValores& situacion) {
  clasificacion.columnas = COLUMNAS_CLASIFICACION;
  situacion.columnas = COLUMNAS_SITUACION;
  const VistaCredito& v = e.credito;
  const size_t n = v.num_filas();
  using Filas = std::vector<std::vector<Valor>>;
  const auto llenar = [&](size_t desde, size_t hasta, Filas& filas_clasificacion, Filas& filas_situacion) {
    for (size_t fila = desde; fila < hasta; ++fila) {
      const std::string_view cid = v.texto(fila, C::id_credito);
      const Codigo grupo = v.entero(fila, C::id_tipo_agrupacion_credito);
      const Codigo clas = v.entero(fila, C::id_clasificacion_credito);
      const Codigo estado = v.entero(fila, C::id_estado_credito);
      const Codigo situ = v.entero(fila, C::id_situacion_credito);
      const double dias = v.decimal(fila, C::dias_mora_principal);
      const double saldo = v.decimal(fila, C::saldo);
      const double provision = v.decimal(fila, C::provision);
      const double corriente = v.decimal(fila, C::interes_corriente);
      const double vencidos = v.decimal(fila, C::interes_vencidos);
      const CalculoCredito c = _calcular(e.clasificacion, fila, grupo, clas, estado, situ, dias);

      const double interes_real = corriente + vencidos;
      Valor intereses, base, porcentaje, minima;
      if (no_requiere_provision(situ, estado)) {
        intereses = interes_real;
        base = int64_t{0};
        porcentaje = int64_t{0};
        minima = int64_t{0};
      } else {
        const bool excluye = clasificacion_excluye_interes(grupo, c.provision, situ);
        intereses = excluye ? Valor(int64_t{0}) : Valor(interes_real);
        const double base_num = saldo + (excluye ? 0.0 : interes_real);
        base = base_num;
        if (const std::optional<double> fraccion = c.fracciones->de(c.provision)) {
          porcentaje = *fraccion;
          minima = _redondear_centavos(base_num * *fraccion);
        }
      }
      std::optional<bool> provision_ok;
      if (const auto* m = std::get_if<double>(&minima)) provision_ok = provision + 0.01 >= *m;
      else if (std::holds_alternative<int64_t>(minima)) provision_ok = provision + 0.01 >= 0.0;
      const std::optional<bool> clasificacion_ok =
          estado == 7 ? std::nullopt : clasificacion_cumple_minimo(clas, c.minima, *c.fracciones);

      filas_clasificacion.push_back({
          std::string(cid),
          e.clasificacion.personas(fila),
          _nombre_o_codigo(grupo, NOMBRES_AGRUPACION_CREDITO),
          dias,
          _codigo(clas),
          _nombre_o_codigo(clas, NOMBRES_CLASIFICACION),
          _codigo(c.esperada),
          _nombre_o_codigo(c.esperada, NOMBRES_CLASIFICACION),
          _codigo(c.contagio),
          _nombre_o_codigo(c.contagio, NOMBRES_CLASIFICACION),
          e.clasificacion.fuentes(fila, cid),
          _codigo(c.provision),
          _nombre_o_codigo(c.provision, NOMBRES_CLASIFICACION),
          _booleano(clasificacion_ok),
          saldo,
          std::move(intereses),
          std::move(base),
          std::move(porcentaje),
          provision,
          std::move(minima),
          _booleano(provision_ok),
          _codigo(estado),
          _nombre_o_codigo(estado, NOMBRES_ESTADO_CREDITO),
          _codigo(situ),
          _nombre_o_codigo(situ, NOMBRES_SITUACION_CREDITO),
      });
      filas_situacion.push_back({
          std::string(cid),
          _nombre_o_codigo(estado, NOMBRES_ESTADO_CREDITO),
          _nombre_o_codigo(situ, NOMBRES_SITUACION_CREDITO),
          std::string(v.texto(fila, C::cta_contable)),
          saldo,
          provision,
          corriente,
          vencidos,
          dias,
          v.decimal(fila, C::mto_en_mora),
          v.decimal(fila, C::mto_saneado),
      });
    }
  };
  // The rows of a large month are built in two halves on two threads and joined in order.
  const size_t mitad = n < 20'000 ? n : n / 2;
  Filas segunda_clasificacion, segunda_situacion;
  std::future<void> segunda;
  if (mitad < n) {
    segunda_clasificacion.reserve(n - mitad);
    segunda_situacion.reserve(n - mitad);
    segunda = en_segundo_plano([&] { llenar(mitad, n, segunda_clasificacion, segunda_situacion); });
  }
  clasificacion.filas.reserve(clasificacion.filas.size() + n);
  situacion.filas.reserve(situacion.filas.size() + n);
  llenar(0, mitad, clasificacion.filas, situacion.filas);
  if (segunda.valid()) segunda.get();
  std::move(segunda_clasificacion.begin(), segunda_clasificacion.end(), std::back_inserter(clasificacion.filas));
  std::move(segunda_situacion.begin(), segunda_situacion.end(), std::back_inserter(situacion.filas));
}

}  // namespace zema
