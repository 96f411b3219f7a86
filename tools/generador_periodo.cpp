#include "generador_periodo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace zema {


namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Small fast deterministic generator (splitmix64).
class Azar {
public:
  explicit Azar(uint64_t semilla) : estado_(semilla) {}
  uint64_t siguiente() {
    uint64_t z = (estado_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Whole number in [minimo, maximo].
  int64_t entre(int64_t minimo, int64_t maximo) {
    return minimo + static_cast<int64_t>(siguiente() % static_cast<uint64_t>(maximo - minimo + 1));
  }
  bool probabilidad(int por_mil) { return entre(0, 999) < por_mil; }
  // Index in [0, n).
  size_t indice(size_t n) { return static_cast<size_t>(siguiente() % n); }

private:
  uint64_t estado_;
};

// Seed of a record from the run's seed, a stream tag and the record's number.
uint64_t _semilla(uint64_t semilla, uint64_t flujo, uint64_t numero) {
  Azar a(semilla ^ (flujo * 0xD1B54A32D192ED03ull) ^ (numero * 0x9E3779B97F4A7C15ull));
  a.siguiente();
  return a.siguiente();
}

// Output buffer written to the file in large blocks.
class Salida {
public:
  explicit Salida(std::FILE* f) : f_(f) { texto_.reserve(kBloque + 4096); }
  void texto(std::string_view s) { texto_.append(s); }
  void caracter(char c) { texto_.push_back(c); }
  void entero(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    texto_.append(buf, static_cast<size_t>(r.ptr - buf));
  }
  // Whole number with at least `ancho` digits (leading zeros).
  void entero_ancho(int64_t v, int ancho) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (int i = static_cast<int>(r.ptr - buf); i < ancho; ++i) texto_.push_back('0');
    texto_.append(buf, static_cast<size_t>(r.ptr - buf));
  }
  // Fixed-point number given in units of 10^-decimales.
  void fijo(int64_t unidades, int decimales) {
    if (decimales <= 0) return entero(unidades);
    if (unidades < 0) {
      texto_.push_back('-');
      unidades = -unidades;
    }
    int64_t escala = 1;
    for (int i = 0; i < decimales; ++i) escala *= 10;
    entero(unidades / escala);
    texto_.push_back('.');
    entero_ancho(unidades % escala, decimales);
  }
  void fin_linea() {
    texto_.push_back('\n');
    if (texto_.size() >= kBloque) vaciar();
  }
  void vaciar() {
    if (!texto_.empty() && std::fwrite(texto_.data(), 1, texto_.size(), f_) != texto_.size())
      throw std::runtime_error("No se pudo escribir el archivo generado.");
    texto_.clear();
  }

private:
  static constexpr size_t kBloque = size_t{1} << 20;
  std::FILE* f_;
  std::string texto_;
};

// Date yyyymmdd of a day count since 1970-01-01 (proleptic Gregorian).
int64_t _fecha(int64_t dias) {
  dias += 719468;
  const int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const int64_t doe = dias - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  return y * 10000 + m * 100 + d;
}

constexpr int64_t kCorte = 19753;           // 2024-01-31 as days since 1970-01-01
constexpr int64_t kCorteAnterior = 19722;   // 2023-12-31
static_assert(FECHA_CORTE_GENERADA == 20240131 && FECHA_CORTE_ANTERIOR_GENERADA == 20231231);

int64_t _potencia10(int n) {
  int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Writes the file to a temporary name beside `destino` and renames it at the end.
template <typename F>
fs::path _escribir_atomico(const fs::path& destino, F&& escribir) {
  const fs::path temporal = destino.string() + ".tmp";
  std::FILE* f = std::fopen(temporal.c_str(), "wb");
  if (!f) throw std::runtime_error("No se pudo crear " + temporal.string() + ".");
  try {
    Salida salida(f);
    escribir(salida);
    salida.vaciar();
  } catch (...) {
    std::fclose(f);
    fs::remove(temporal);
    throw;
  }
  if (std::fclose(f) != 0) {
    fs::remove(temporal);
    throw std::runtime_error("No se pudo cerrar " + temporal.string() + ".");
  }
  fs::rename(temporal, destino);
  return destino;
}

// ---------------------------------------------------------------- reference data

enum class Tipo { entero, decimal, fecha, texto, otro };

struct Campo {
  std::string nombre;
  Tipo tipo = Tipo::otro;
  int precision = 0;
};

// What the generator reads of the shipped reference files.
struct Referencia {
  std::map<std::string, std::vector<Campo>, std::less<>> archivos;
  std::map<std::string, std::vector<std::string>, std::less<>> catalogos;
  std::map<std::string, std::string, std::less<>> niveles_municipio;  // code -> "Departamento"/"Municipio"
  std::vector<std::string> cuentas;                                   // last-level accounts
  std::vector<std::pair<std::string, std::string>> jerarquia;         // every account of the chart and its parent

  const std::vector<Campo>& campos(std::string_view archivo) const {
    const auto it = archivos.find(archivo);
    if (it == archivos.end())
      throw std::runtime_error("estructura.json no define el archivo " + std::string(archivo) + ".");
    return it->second;
  }
  const std::vector<std::string>* catalogo(std::string_view nombre) const {
    const auto it = catalogos.find(nombre);
    return it == catalogos.end() || it->second.empty() ? nullptr : &it->second;
  }
  const std::vector<std::string>& catalogo_requerido(std::string_view nombre) const {
    const auto* c = catalogo(nombre);
    if (!c) throw std::runtime_error("catalogos.json no define el catálogo " + std::string(nombre) + ".");
    return *c;
  }
};

json _leer_json(const fs::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  if (!entrada) throw std::runtime_error("No se pudo abrir " + ruta.string() + ".");
  std::stringstream buffer;
  buffer << entrada.rdbuf();
  std::string texto = buffer.str();
  if (texto.rfind("\xEF\xBB\xBF", 0) == 0) texto.erase(0, 3);
  try {
    return json::parse(texto);
  } catch (const json::exception& e) {
    throw std::runtime_error("JSON no válido en " + ruta.string() + ": " + e.what());
  }
}

std::string _texto_json(const json& valor) {
  if (valor.is_string()) return valor.get<std::string>();
  if (valor.is_number_integer()) return std::to_string(valor.get<int64_t>());
  return {};
}

int _entero_json(const json& valor) {
  if (valor.is_number_integer()) return valor.get<int>();
  int v = 0;
  const std::string t = _texto_json(valor);
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

Referencia _cargar_referencia(const fs::path& dir) {
  Referencia ref;
  const json estructura = _leer_json(dir / "estructura.json");
  for (const auto& envio : estructura.value("tipos_envio", json::array()))
    for (const auto& archivo : envio.value("archivos", json::array())) {
      std::vector<Campo> campos;
      for (const auto& c : archivo.value("campos", json::array())) {
        Campo campo;
        campo.nombre = _texto_json(c.value("nombre", json()));
        const std::string tipo = _texto_json(c.value("tipo_dato", json()));
        campo.tipo = tipo == "int"       ? Tipo::entero
                     : tipo == "numeric" ? Tipo::decimal
                     : tipo == "date"    ? Tipo::fecha
                     : tipo == "varchar" || tipo == "char" ? Tipo::texto
                                                            : Tipo::otro;
        campo.precision = _entero_json(c.value("precision", json(0)));
        if (!campo.nombre.empty()) campos.push_back(std::move(campo));
      }
      ref.archivos[_texto_json(archivo.value("nombre", json()))] = std::move(campos);
    }
  const json catalogos = _leer_json(dir / "catalogos.json");
  for (const auto& envio : catalogos.value("catalogos_envios", json::array()))
    for (const auto& cat : envio.value("catalogos", json::array())) {
      const std::string nombre = _texto_json(cat.value("catalogo", json()));
      auto& codigos = ref.catalogos[nombre];
      codigos.clear();
      for (const auto& item : cat.value("items", json::array())) {
        const std::string codigo = _texto_json(item.value("identificador", json()));
        if (codigo.empty()) continue;
        codigos.push_back(codigo);
        if (nombre == "id_municipio") ref.niveles_municipio[codigo] = _texto_json(item.value("nivel", json()));
      }
    }
  const json cuentas = _leer_json(dir / "cuentas_muc.json");
  for (const auto& c : cuentas.value("cuentas", json::array()))
    if (_entero_json(c.value("nivel", json(0))) == 5) ref.cuentas.push_back(_texto_json(c.value("cuenta", json())));
  if (ref.cuentas.empty()) throw std::runtime_error("cuentas_muc.json no tiene cuentas de último nivel.");
  for (const auto& c : cuentas.value("cuentas_isc", json::array())) {
    const std::string cuenta = _texto_json(c.value("cuenta", json()));
    const bool digitos = !cuenta.empty() && cuenta.find_first_not_of("0123456789") == std::string::npos;
    if (digitos) ref.jerarquia.emplace_back(cuenta, _texto_json(c.value("cuenta_padre", json())));
  }
  return ref;
}

// ---------------------------------------------------------------- cells and files

// One cell of a record, written by the field's declared type: texts in double
// quotes, dates yyyymmdd, decimals with the declared precision.
class Celda {
public:
  Celda(Salida& s, const Campo& c) : s_(s), c_(c) {}
  void entero(int64_t v) {
    abrir();
    if (c_.tipo == Tipo::decimal) s_.fijo(v * _potencia10(c_.precision), c_.precision);
    else s_.entero(v);
    cerrar();
  }
  // A number given in units of 10^-escala.
  void fijo(int64_t unidades, int escala) {
    abrir();
    if (c_.tipo == Tipo::decimal) {
      if (escala > c_.precision) unidades /= _potencia10(escala - c_.precision);
      else unidades *= _potencia10(c_.precision - escala);
      s_.fijo(unidades, c_.precision);
    } else if (c_.tipo == Tipo::entero || c_.tipo == Tipo::fecha) {
      s_.entero(unidades / _potencia10(escala));
    } else {
      s_.fijo(unidades, escala);
    }
    cerrar();
  }
  void texto(std::string_view t) {
    if (c_.tipo != Tipo::texto) return s_.texto(t);
    s_.caracter('"');
    for (const char ch : t) {
      s_.caracter(ch);
      if (ch == '"') s_.caracter('"');
    }
    s_.caracter('"');
  }
  // A prefix followed by a zero-filled number, e.g. CR0000000012.
  void codigo(std::string_view prefijo, int64_t numero, int ancho) {
    abrir();
    s_.texto(prefijo);
    s_.entero_ancho(numero, ancho);
    cerrar();
  }
  void nulo() {
    abrir();
    cerrar();
  }

private:
  void abrir() {
    if (c_.tipo == Tipo::texto) s_.caracter('"');
  }
  void cerrar() {
    if (c_.tipo == Tipo::texto) s_.caracter('"');
  }
  Salida& s_;
  const Campo& c_;
};

// Column name -> how to write it from a record.
template <typename Fila>
using Emisores = std::map<std::string, std::function<void(const Fila&, Celda&)>, std::less<>>;

// Catalogues looked up under another name than the column's.
const std::map<std::string, std::string, std::less<>> ALIAS_CATALOGO = {
    {"id_forma_entrega", "id_forma_pago"},
    {"id_lugar_pago", "id_tipo_lugar"},
    {"id_tipo_movimiento", "id_tipo_trx_obligacion"},
    {"id_pais_residencia", "id_pais"},
};

// Writes `archivo`.txt into `carpeta` with the columns that estructura.json
// declares: a column with an emitter uses it, a coded column without one gets a
// code of its catalogue, any other column stays empty. `producir(i, fila)` fills
// record i and answers whether it is written.
template <typename Fila, typename Producir>
fs::path _escribir_archivo(const Referencia& ref, std::string_view archivo, const fs::path& carpeta,
                           const Emisores<Fila>& emisores, size_t registros, Producir&& producir) {
  const auto& campos = ref.campos(archivo);
  struct Plan {
    const std::function<void(const Fila&, Celda&)>* emisor = nullptr;
    const std::vector<std::string>* catalogo = nullptr;
  };
  std::vector<Plan> plan(campos.size());
  for (size_t k = 0; k < campos.size(); ++k) {
    if (const auto it = emisores.find(campos[k].nombre); it != emisores.end()) {
      plan[k].emisor = &it->second;
      continue;
    }
    const auto alias = ALIAS_CATALOGO.find(campos[k].nombre);
    plan[k].catalogo = ref.catalogo(alias == ALIAS_CATALOGO.end() ? std::string_view(campos[k].nombre)
                                                                    : std::string_view(alias->second));
  }
  return _escribir_atomico(carpeta / (std::string(archivo) + ".txt"), [&](Salida& s) {
    for (size_t k = 0; k < campos.size(); ++k) {
      if (k) s.caracter('|');
      s.texto(campos[k].nombre);
    }
    s.fin_linea();
    Fila fila{};
    for (size_t i = 0; i < registros; ++i) {
      if (!producir(i, fila)) continue;
      for (size_t k = 0; k < campos.size(); ++k) {
        if (k) s.caracter('|');
        Celda celda(s, campos[k]);
        if (plan[k].emisor) {
          (*plan[k].emisor)(fila, celda);
        } else if (plan[k].catalogo) {
          Azar a(_semilla(fila.semilla, 0xCA7, k));
          celda.texto((*plan[k].catalogo)[a.indice(plan[k].catalogo->size())]);
        } else {
          celda.nulo();
        }
      }
      s.fin_linea();
    }
  });
}

// ---------------------------------------------------------------- the period model

constexpr std::array<std::string_view, 8> kObservaciones = {
    "Sin observaciones",        "Cliente al día",          "Pago parcial; revisar saldo",
    "Crédito \"preferente\"",   "Reestructurado en 2023", "Garantía prendaria, vehículo",
    "Visita de seguimiento",    "",
};
// Observations of a novation and of a refinancing: the words that mark them come first.
constexpr std::string_view kObservacionNovacion = "NOVACION de deuda por cambio de condiciones";
constexpr std::string_view kObservacionRefinanciado = "Refinanciado por ampliación de monto";
constexpr std::array<std::string_view, 16> kNombres = {
    "María",  "José",   "Ana",   "Juan",   "Rosa",  "Carlos", "Martha", "Luis",
    "Sofía",  "Pedro",  "Ángela", "Jorge", "Lucía", "Ramón",  "Carmen", "Óscar",
};
constexpr std::array<std::string_view, 16> kApellidos = {
    "González", "López",  "Martínez", "Pérez",   "Rodríguez", "Hernández", "García", "Sánchez",
    "Ramírez",  "Núñez",  "Castillo", "Mendoza", "Obando",    "Zeledón",   "Chamorro", "Peña",
};
constexpr std::array<std::string_view, 6> kBienes = {
    "Casa de habitación de una planta", "Lote de terreno baldío", "Camioneta doble cabina",
    "Motocicleta de trabajo",           "Ganado bovino, 12 cabezas", "Maquinaria de molino",
};
constexpr std::array<std::string_view, 5> kFondeadores = {
    "Banco Centroamericano de Integración Económica", "Fondo de Crédito Rural", "Cooperativa Financiera del Norte",
    "Fundación para el Desarrollo Local",             "Banco de Fomento a la Producción",
};
constexpr char kLetrasCedula[] = "ABCDEFGHJKLMNPQRSTUVWXY";

// Days past due up to which classes A to D apply, by loan group 1 to 4; beyond the last, E.
constexpr int64_t LIMITES_MORA[4][4] = {{15, 30, 60, 90}, {30, 60, 90, 180}, {60, 90, 120, 180}, {30, 60, 90, 180}};
// Minimum provision in percent by loan group 1 to 4 and class A to E (the shipped settings).
constexpr int64_t PORCENTAJES_PROVISION[4][5] = {
    {1, 5, 20, 50, 100}, {2, 5, 20, 50, 100}, {1, 5, 20, 50, 100}, {1, 5, 20, 50, 100}};
// Modalities of a business credit; a consumer credit is personal (3, 8) or housing (4).
constexpr std::array<int, 11> MODALIDADES_EMPRESARIALES = {1, 2, 5, 6, 7, 9, 12, 13, 14, 15, 16};
// Economic sector of each modality code.
constexpr std::array<int, 17> SECTOR_MODALIDAD = {0, 7, 1, 13, 12, 2, 6, 8, 13, 3, 13, 7, 10, 9, 11, 6, 14};
// Term in months, amount in córdobas and yearly rate (four decimals) by loan group 1 to 4.
constexpr int64_t MESES_GRUPO[4][2] = {{4, 24}, {6, 48}, {60, 240}, {12, 60}};
constexpr int64_t MONTOS_GRUPO[4][2] = {{3'000, 150'000}, {5'000, 300'000}, {150'000, 2'500'000}, {100'000, 3'000'000}};
constexpr int64_t TASAS_GRUPO[4][2] = {{200'000, 360'000}, {150'000, 300'000}, {80'000, 140'000}, {120'000, 240'000}};
// Instalments per month by payment period code (2 weekly, 3 every fourteen days, 4 fortnightly, 5 monthly).
constexpr std::array<int64_t, 6> CUOTAS_POR_MES = {0, 0, 4, 2, 2, 1};

int _clase_por_mora(int agrupacion, int64_t dias) {
  const auto& limites = LIMITES_MORA[agrupacion - 1];
  for (int i = 0; i < 4; ++i)
    if (dias <= limites[i]) return i + 1;
  return 5;
}

// Nicaraguan identity card: municipality prefix, birth date ddmmyy, sequence and check letter.
std::string _cedula(int64_t prefijo, int64_t nacimiento, int64_t secuencia) {
  const int64_t ddmmyy = (nacimiento % 100) * 10000 + (nacimiento / 100 % 100) * 100 + nacimiento / 10000 % 100;
  const int64_t numero = (prefijo * 1'000'000 + ddmmyy) * 10'000 + secuencia;
  char buf[16];
  const auto r = std::to_chars(buf, buf + 13, numero);
  std::string texto(static_cast<size_t>(13 - (r.ptr - buf)), '0');
  texto.append(buf, r.ptr);
  texto.push_back(kLetrasCedula[numero % 23]);
  return texto;
}

std::string _nombre_persona(Azar& a) {
  std::string n(kNombres[a.indice(kNombres.size())]);
  n += ' ';
  n += kApellidos[a.indice(kApellidos.size())];
  n += ' ';
  n += kApellidos[a.indice(kApellidos.size())];
  return n;
}

// Identifier of analyst `a`: an identity card of its own.
std::string _id_analista(int64_t a) { return _cedula(900 + a / 10'000 % 99, 19850101 + a % 28, a % 10'000); }

// The code `numero` zero-filled after `prefijo`, e.g. CR0000000012.
std::string _codigo(std::string_view prefijo, int64_t numero, int ancho) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, numero);
  std::string texto(prefijo);
  for (int i = static_cast<int>(r.ptr - buf); i < ancho; ++i) texto.push_back('0');
  texto.append(buf, r.ptr);
  return texto;
}

// Faults a credit of the month may carry, each meant to break exactly one rule.
enum class Falla : uint8_t {
  ninguna,
  // Fields of the credit.
  destino_inexistente,
  municipio_inexistente,
  tipo_cambio_cordobas,
  tipo_cambio_distinto,
  modalidad_consumo,
  grupo_en_individual,
  oficina_cero,
  tasa_costo_cero,
  // Life cycle.
  cancelado_mes_anterior,
  cancelado_con_mora,
  cancelado_con_saldo,
  prorroga_antes_otorgamiento,
  prorroga_sin_cantidad,
  origen_sin_marca,
  // Against the previous period.
  cancelado_cambia_monto,
  no_reportado,
  reestructurado_mismo_id,
  // Account, delinquency and buckets.
  tramos_descuadrados,
  cuenta_otro_grupo,
  mora_sin_monto,
  // Classification and provision.
  provision_insuficiente,
  clasificacion_menor,
  intereses_clase_d,
  // The debtor and the credit-debtor relation.
  persona_nombre,
  persona_actividad,
  relacion_moneda,
  relacion_documento,
};

// How often each fault is drawn among those that fit the credit.
struct PesoFalla {
  Falla falla;
  int peso;
};
constexpr PesoFalla PESOS_FALLAS[] = {
    {Falla::destino_inexistente, 4},         {Falla::municipio_inexistente, 4},
    {Falla::tipo_cambio_cordobas, 5},        {Falla::tipo_cambio_distinto, 5},
    {Falla::modalidad_consumo, 4},           {Falla::grupo_en_individual, 3},
    {Falla::oficina_cero, 3},                {Falla::tasa_costo_cero, 4},
    {Falla::cancelado_mes_anterior, 8},      {Falla::cancelado_con_mora, 8},
    {Falla::cancelado_con_saldo, 8},         {Falla::prorroga_antes_otorgamiento, 8},
    {Falla::prorroga_sin_cantidad, 8},       {Falla::origen_sin_marca, 4},
    {Falla::cancelado_cambia_monto, 8},      {Falla::no_reportado, 5},
    {Falla::reestructurado_mismo_id, 4},     {Falla::tramos_descuadrados, 6},
    {Falla::cuenta_otro_grupo, 5},           {Falla::mora_sin_monto, 8},
    {Falla::provision_insuficiente, 6},      {Falla::clasificacion_menor, 8},
    {Falla::intereses_clase_d, 8},           {Falla::persona_nombre, 1},
    {Falla::persona_actividad, 1},           {Falla::relacion_moneda, 1},
    {Falla::relacion_documento, 1},
};

// Accounts of a funding obligation: its own and those the ledger books its parts in.
struct CuentaObligacion {
  std::string cuenta;
  std::string hasta_anio, mayor_anio;  // institutions: principal due within a year and beyond it
  std::string intereses;               // financial obligations: interest payable
};

// Sizes of the period and the reference codes the records draw from.
struct Modelo {
  const Referencia* ref = nullptr;
  uint64_t semilla = 0;
  uint64_t umbral_fallas = 0;  // a credit whose draw falls below it carries a fault
  size_t creditos = 0, solo_anteriores = 0, universo = 0;
  size_t lineas = 0, analistas = 0, obligaciones = 0, adjudicaciones = 0;
  // Contagion groups: credits of one debtor, one group every `separacion` credits.
  size_t grupos = 0, separacion = 0;
  std::map<int, std::vector<std::string>> cuentas_credito;  // situation * 10 + group -> accounts
  std::vector<std::string> cuentas_contingentes;
  // Accounts of obligations: financial obligations, institutions and subordinated debt, each
  // in national (0) and foreign (1) currency.
  std::vector<CuentaObligacion> cuentas_obligacion[3][2];
  std::vector<std::string> municipios, departamentos, actividades;
  std::string actividad_inexistente, municipio_inexistente;
  std::string cuentas_interes[6][5], cuenta_comision, cuentas_provision[5];
  std::vector<std::string> cuentas_saneados;  // written-off credits by year of write-off - 2008
};

// Cut-off day and official exchange rate (four decimals) of a period (0 current, 1 previous).
int64_t _corte(int periodo) { return periodo == 0 ? kCorte : kCorteAnterior; }
int64_t _tipo_cambio(int periodo) { return periodo == 0 ? 366'243 : 365'442; }

const std::vector<std::string>& _o_todas(const std::vector<std::string>& lista, const Referencia& ref) {
  return lista.empty() ? ref.cuentas : lista;
}

// A code of eight digits from `inicial` up that `catalogo` lacks.
std::string _codigo_ausente(const std::vector<std::string>& catalogo, int64_t inicial) {
  const std::set<std::string> presentes(catalogo.begin(), catalogo.end());
  for (int64_t c = inicial;; ++c)
    if (std::string codigo = _codigo("", c, 8); !presentes.count(codigo)) return codigo;
}

Modelo _modelo(const Referencia& ref, const OpcionesPeriodo& opciones) {
  if (opciones.creditos == 0) throw std::runtime_error("El período generado necesita al menos un crédito.");
  if (!(opciones.tasa_fallas >= 0.0 && opciones.tasa_fallas <= 1.0))
    throw std::runtime_error("La tasa de fallas debe estar entre 0 y 1.");
  Modelo m;
  m.ref = &ref;
  m.semilla = opciones.semilla;
  m.umbral_fallas = opciones.tasa_fallas >= 1.0 ? UINT64_MAX
                                                : static_cast<uint64_t>(std::ldexp(opciones.tasa_fallas, 64));
  const size_t n = opciones.creditos;
  m.creditos = n;
  m.solo_anteriores = n / 50;
  m.universo = n + m.solo_anteriores;
  m.lineas = std::max<size_t>(1, n / 50);
  m.analistas = std::max<size_t>(1, n / 500);
  m.obligaciones = std::clamp<size_t>(n / 800, 10, 400);
  m.adjudicaciones = std::max<size_t>(5, n / 250);
  m.grupos = n >= 16 ? std::min(n / 8, std::max<size_t>(12, n / 1000)) : 0;
  m.separacion = m.grupos ? n / m.grupos : 0;
  std::set<std::string_view> cuentas_mayor;
  for (const auto& [cuenta, padre] : ref.jerarquia) cuentas_mayor.insert(cuenta);
  for (const auto& cuenta : ref.cuentas) {
    if (cuenta.size() == 8 && cuenta.compare(0, 3, "140") == 0 && cuenta[4] == '0' && cuenta[3] >= '1' &&
        cuenta[3] <= '5')
      m.cuentas_credito[(cuenta[3] - '0') * 10 + (cuenta[5] - '0')].push_back(cuenta);
    if (cuenta[0] == '7') m.cuentas_contingentes.push_back(cuenta);
    // Obligations are booked where the ledger keeps loans received: financial obligations,
    // institutions (within a year and beyond it) and subordinated debt.
    if (cuenta.size() != 8) continue;
    CuentaObligacion o;
    o.cuenta = cuenta;
    size_t clase = 0;
    if (cuenta.starts_with("2101") || cuenta.starts_with("2102")) {
      o.intereses = cuenta.starts_with("2101") ? "21030101" : "21030201";
      if (!cuentas_mayor.count(o.intereses)) continue;
    } else if (cuenta.starts_with("2201") || cuenta.starts_with("2202")) {
      o.hasta_anio = "2201" + cuenta.substr(4);
      o.mayor_anio = "2202" + cuenta.substr(4);
      if (!cuentas_mayor.count(o.hasta_anio) || !cuentas_mayor.count(o.mayor_anio)) continue;
      clase = 1;
    } else if (cuenta.starts_with("2801") || cuenta.starts_with("2803")) {
      clase = 2;
    } else {
      continue;
    }
    m.cuentas_obligacion[clase][cuenta.ends_with("02") ? 1 : 0].push_back(std::move(o));
  }
  for (auto& clase : m.cuentas_obligacion) {
    if (clase[0].empty()) clase[0] = clase[1];
    if (clase[1].empty()) clase[1] = clase[0];
    if (clase[0].empty()) throw std::runtime_error("cuentas_muc.json no tiene cuentas para las obligaciones.");
  }
  for (int situacion = 1; situacion <= 5; ++situacion)
    for (int grupo = 1; grupo <= 4; ++grupo)
      if (!m.cuentas_credito.count(situacion * 10 + grupo))
        throw std::runtime_error("cuentas_muc.json no tiene cuentas de cartera para cada situación y agrupación.");
  if (const auto* mun = ref.catalogo("id_municipio"))
    for (const auto& codigo : *mun) {
      const auto nivel = ref.niveles_municipio.find(codigo);
      const bool departamento = nivel != ref.niveles_municipio.end() && nivel->second == "Departamento";
      (departamento ? m.departamentos : m.municipios).push_back(codigo);
    }
  if (const auto* act = ref.catalogo("id_actividad_economica"))
    for (const auto& codigo : *act)
      if (codigo.size() < 2 || codigo.compare(codigo.size() - 2, 2, "00") != 0) m.actividades.push_back(codigo);
  if (m.municipios.empty()) m.municipios = {"05010000"};
  if (m.departamentos.empty()) m.departamentos = {"05000000"};
  if (m.actividades.empty()) m.actividades = {"01110001"};
  const auto* actividades = ref.catalogo("id_actividad_economica");
  const auto* municipios = ref.catalogo("id_municipio");
  m.actividad_inexistente = _codigo_ausente(actividades ? *actividades : m.actividades, 9'990'001);
  m.municipio_inexistente = _codigo_ausente(municipios ? *municipios : m.municipios, 5'990'000);
  for (int situacion = 1; situacion <= 5; ++situacion)
    for (int grupo = 1; grupo <= 4; ++grupo)
      m.cuentas_interes[situacion][grupo] = _codigo("14060", situacion * 100 + grupo, 3);
  m.cuenta_comision = "14060601";
  for (int grupo = 1; grupo <= 4; ++grupo) m.cuentas_provision[grupo] = _codigo("14080", grupo * 100 + 1, 3);
  for (int k = 0; k < 100; ++k) m.cuentas_saneados.push_back(_codigo("820402", std::max(1, k), 2));
  return m;
}

// A debtor; the same in every period. Persons below `universo` are the debtors of
// the credits of the same number, the others co-debtors.
struct Persona {
  uint64_t semilla = 0;
  bool natural = true;
  int documento = 1;
  int64_t nacimiento = 0;  // yyyymmdd
  std::string id;
};

bool _natural(const Modelo& m, size_t p) {
  return p >= m.universo || Azar(_semilla(m.semilla, 0x9E, p)).probabilidad(850);
}

Persona _persona(const Modelo& m, size_t p) {
  Persona persona;
  persona.semilla = _semilla(m.semilla, 0x9E, p);
  Azar a(persona.semilla);
  persona.natural = a.probabilidad(850) || p >= m.universo;
  if (persona.natural) {
    persona.nacimiento = _fecha(kCorte - a.entre(19 * 365 + 30, 80 * 365));
    persona.documento = 1;
    persona.id = _cedula(1 + static_cast<int64_t>(p / 10'000 % 999), persona.nacimiento,
                         static_cast<int64_t>(p % 10'000));
  } else {
    persona.nacimiento = _fecha(kCorte - a.entre(365, 40 * 365));
    persona.documento = 2;
    persona.id = _codigo("J031", static_cast<int64_t>(p), 10);
  }
  return persona;
}

int _moneda(Azar& a) {
  const int64_t r = a.entre(0, 99);
  return r < 65 ? 2 : r < 75 ? 1 : 3;
}

// Currency of credit line `l`: the credits drawn on it share it.
int _moneda_linea(const Modelo& m, size_t l) {
  Azar a(_semilla(m.semilla, 0x11, l));
  return _moneda(a);
}

// The contractual data of a credit and the course of its life: the same in every period it is reported in.
struct Contrato {
  uint64_t semilla = 0;
  size_t numero = 0;
  size_t persona = 0;             // the debtor
  int64_t codeudor = -1;          // a co-debtor, a person of its own
  int64_t grupo_contagio = -1;    // the contagion group whose debtor it shares
  bool peor_del_grupo = false;    // the group's credit in arrears
  bool solo_anterior = false;     // reported cancelled in the previous period only
  bool nuevo = false;             // granted after the previous cut-off
  bool cancela_actual = false;    // cancelled during the current period
  bool al_vencimiento = false;    // principal and interest paid at maturity
  int agrupacion = 1, tipo_credito = 1, modalidad = 1, moneda = 2, moneda_linea = 0, periodo_cobro = 5;
  int metodologia = 1;
  int64_t otorgamiento = 0, vencimiento = 0, meses = 1, cuotas = 0, original = 0, tasa = 0, tasa_costo = 0;
  int64_t linea = -1, analista = 0, credito_grupo = -1;
  bool prorrogado = false;
  int64_t fecha_prorroga = 0, plazo_prorroga = 0, prorrogas = 0;
  bool reestructurado = false;
  int64_t origen = -1;            // number of the credit it replaced
  std::string_view observacion;
  bool judicial = false;          // goes to judicial collection past 180 days
  bool saneado = false;           // written off on fecha_saneo
  int64_t fecha_saneo = 0, mto_saneado = 0;
  int64_t mora[2] = {0, 0};       // days past due at the current (0) and previous (1) cut-off
  size_t municipio = 0, destino = 0;
  int64_t oficina = 1;
  Falla falla = Falla::ninguna;
};

size_t _tamano_grupo(const Modelo& m, size_t g) { return 2 + _semilla(m.semilla, 0x6A, g) % 3; }
size_t _peor_del_grupo(const Modelo& m, size_t g) { return _semilla(m.semilla, 0x6B, g) % _tamano_grupo(m, g); }
// A group whose other credits report their own class instead of the one contagion gives them.
bool _grupo_mal_clasificado(const Modelo& m, size_t g) {
  return m.umbral_fallas > 0 && Azar(_semilla(m.semilla, 0x6C, g)).probabilidad(350);
}

// The first draws of a contract: its debtor, loan group, term and dates, and whether it
// is cancelled this month. The search for the credit a refinancing replaces stops here.
void _cabecera(const Modelo& m, size_t numero, Azar& a, Contrato& c) {
  c.numero = numero;
  c.solo_anterior = numero >= m.creditos;
  if (!c.solo_anterior && m.grupos > 0) {
    const size_t g = numero / m.separacion;
    if (g < m.grupos && numero - g * m.separacion < _tamano_grupo(m, g)) {
      c.grupo_contagio = static_cast<int64_t>(g);
      c.peor_del_grupo = numero - g * m.separacion == _peor_del_grupo(m, g);
    }
  }
  c.persona = c.grupo_contagio >= 0 ? static_cast<size_t>(c.grupo_contagio) * m.separacion : numero;
  const bool natural = _natural(m, c.persona);
  const int64_t r = a.entre(0, 99);
  c.agrupacion = natural ? (r < 68 ? 1 : r < 88 ? 2 : r < 92 ? 3 : 4) : (r < 60 ? 1 : 4);
  const auto& meses = MESES_GRUPO[c.agrupacion - 1];
  c.al_vencimiento = (c.agrupacion == 1 || c.agrupacion == 4) && c.grupo_contagio < 0 && a.probabilidad(40);
  const int64_t minimo_meses = c.grupo_contagio >= 0 ? std::max<int64_t>(12, meses[0]) : meses[0];
  c.meses = c.al_vencimiento ? a.entre(3, 12) : a.entre(minimo_meses, meses[1]);
  // Credits of a contagion group are old enough to be in arrears in both periods.
  const int64_t minima = c.solo_anterior ? 62 : c.grupo_contagio >= 0 ? 240 : 0;
  const int64_t maxima = std::max(minima, std::min<int64_t>(c.meses * 30 - 1, 1800));
  c.otorgamiento = kCorte - a.entre(minima, maxima);
  c.vencimiento = c.otorgamiento + c.meses * 30 + a.entre(1, 15);
  c.nuevo = c.otorgamiento > kCorteAnterior;
  c.cancela_actual = !c.solo_anterior && !c.nuevo && c.grupo_contagio < 0 && a.probabilidad(25);
}

// Situation of the credit at the cut-off of `periodo` (a cancelled credit keeps the one it had).
int _situacion(const Contrato& c, int periodo) {
  if (c.saneado && c.fecha_saneo <= _corte(periodo)) return 6;
  const int64_t dias = c.mora[periodo];
  if (dias > 90) return c.judicial && dias > 180 ? 5 : 4;
  if (c.reestructurado) return 3;
  if (c.prorrogado) return 2;
  return 1;
}

bool _cancelado(const Contrato& c, int periodo) { return periodo == 0 ? c.cancela_actual : c.solo_anterior; }

int _estado(const Contrato& c, int periodo) {
  if (_cancelado(c, periodo)) return 7;
  return _situacion(c, periodo) == 6 ? 10 : 6;
}

bool _reportado(const Contrato& c, int periodo) {
  return periodo == 0 ? !c.solo_anterior && c.falla != Falla::no_reportado : !c.nuevo;
}

// Reported in both periods: the credits other files may name.
bool _visible(const Contrato& c) { return _reportado(c, 0) && _reportado(c, 1) && !c.solo_anterior; }

// Whether `falla` can be planted on the credit so that it breaks exactly one rule.
bool _falla_aplica(Falla falla, const Contrato& c) {
  const int situ = _situacion(c, 0), estado = _estado(c, 0);
  const bool activo = estado == 6;
  const int clase = situ == 6 ? 5 : _clase_por_mora(c.agrupacion, c.mora[0]);
  switch (falla) {
    case Falla::destino_inexistente:
    case Falla::tasa_costo_cero:
      return !c.cancela_actual;
    case Falla::modalidad_consumo:
      return c.tipo_credito == 1 && activo;
    case Falla::grupo_en_individual:
      return c.metodologia == 1 && !c.cancela_actual;
    case Falla::tipo_cambio_cordobas:
      return c.moneda == 2;
    case Falla::tipo_cambio_distinto:
      return c.moneda != 2;
    case Falla::cancelado_mes_anterior:
    case Falla::cancelado_con_mora:
    case Falla::cancelado_con_saldo:
    case Falla::cancelado_cambia_monto:
      return c.cancela_actual;
    case Falla::prorroga_antes_otorgamiento:
    case Falla::prorroga_sin_cantidad:
      return situ == 2;
    case Falla::origen_sin_marca:
      return situ == 1 && activo && c.origen < 0 && !c.nuevo;
    case Falla::no_reportado:
      return activo && !c.nuevo && _estado(c, 1) == 6;
    case Falla::reestructurado_mismo_id:
      return situ == 1 && activo && _situacion(c, 1) == 1 && c.origen < 0 && !c.nuevo;
    case Falla::tramos_descuadrados:
    case Falla::cuenta_otro_grupo:
    case Falla::provision_insuficiente:
      return activo;
    case Falla::mora_sin_monto:
      return activo && c.mora[0] > 0;
    case Falla::clasificacion_menor:
      return activo && clase >= 2 && situ <= 4;
    case Falla::intereses_clase_d:
      return activo && c.agrupacion == 1 && !c.al_vencimiento && clase == 4;
    default:
      return true;
  }
}

// The one fault of a credit, or none: drawn from the seed among the faults that fit it.
Falla _elegir_falla(const Modelo& m, const Contrato& c) {
  if (m.umbral_fallas == 0 || c.solo_anterior || c.grupo_contagio >= 0) return Falla::ninguna;
  Azar a(_semilla(m.semilla, 0xFA, c.numero));
  if (a.siguiente() >= m.umbral_fallas) return Falla::ninguna;
  int64_t total = 0;
  for (const PesoFalla& p : PESOS_FALLAS)
    if (_falla_aplica(p.falla, c)) total += p.peso;
  int64_t r = a.entre(0, total - 1);
  for (const PesoFalla& p : PESOS_FALLAS) {
    if (!_falla_aplica(p.falla, c)) continue;
    if (r < p.peso) return p.falla;
    r -= p.peso;
  }
  return Falla::ninguna;
}

Contrato _contrato(const Modelo& m, size_t numero) {
  Contrato c;
  c.semilla = _semilla(m.semilla, 0xC0, numero);
  Azar a(c.semilla);
  _cabecera(m, numero, a, c);
  const int g = c.agrupacion;
  // Kind of credit, amount, rate, instalments and currency.
  if (g == 1 || g == 4) {
    c.tipo_credito = 1;
    c.modalidad = MODALIDADES_EMPRESARIALES[a.indice(MODALIDADES_EMPRESARIALES.size())];
  } else {
    c.tipo_credito = 2;
    c.modalidad = g == 3 ? 4 : a.probabilidad(850) ? 3 : 8;
  }
  const int64_t v = a.entre(0, 1000);
  const auto& montos = MONTOS_GRUPO[g - 1];
  c.original = (montos[0] + (montos[1] - montos[0]) * v * v / 1'000'000) * 100;
  c.tasa = a.entre(TASAS_GRUPO[g - 1][0], TASAS_GRUPO[g - 1][1]);
  c.tasa_costo = c.tasa + a.entre(0, 30'000);
  c.periodo_cobro = c.al_vencimiento ? 11 : a.probabilidad(850) ? 5 : static_cast<int>(a.entre(2, 4));
  c.cuotas = c.al_vencimiento ? 0 : c.meses * CUOTAS_POR_MES[static_cast<size_t>(c.periodo_cobro)];
  if (a.probabilidad(250)) {
    c.linea = static_cast<int64_t>(a.indice(m.lineas));
    c.moneda = c.moneda_linea = _moneda_linea(m, static_cast<size_t>(c.linea));
  } else {
    c.moneda = _moneda(a);
  }
  // Credits in dollars (3) or with value maintenance (1) are reported in dollars.
  if (c.moneda != 2) c.original = std::max<int64_t>(10'000, c.original * 10'000 / _tipo_cambio(0));
  c.analista = static_cast<int64_t>(a.indice(m.analistas));
  if (g == 1 && a.probabilidad(120)) {
    c.metodologia = static_cast<int>(a.entre(2, 3));
    c.credito_grupo = a.entre(1, std::max<int64_t>(1, static_cast<int64_t>(m.creditos / 5)));
  }
  if (_natural(m, c.persona) && a.probabilidad(g == 2 || g == 3 ? 100 : 20))
    c.codeudor = static_cast<int64_t>(m.universo + numero);
  c.observacion = kObservaciones[a.indice(kObservaciones.size())];

  // The course of its life: write-off, extension, restructuring, novation or refinancing.
  const int64_t edad = kCorte - c.otorgamiento;
  const bool vigente_antes = !c.nuevo && !c.solo_anterior;
  const int64_t viejo = static_cast<int64_t>(2 * m.universo + numero);  // an identifier cancelled long ago
  c.judicial = a.probabilidad(400);
  if (vigente_antes && c.grupo_contagio < 0 && !c.cancela_actual && !c.al_vencimiento && edad >= 540 &&
      a.probabilidad(15)) {
    c.saneado = true;
    c.fecha_saneo = c.otorgamiento + 60 + 360 + a.entre(0, 120);
    c.mto_saneado = std::max<int64_t>(100, c.original * a.entre(30, 90) / 100);
  } else if (vigente_antes && !c.al_vencimiento && edad >= 90 && a.probabilidad(40)) {
    c.prorrogado = true;
    c.fecha_prorroga = a.entre(c.otorgamiento + 30, kCorteAnterior);
    c.plazo_prorroga = a.entre(1, 12);
    c.prorrogas = a.entre(1, 2);
  } else if (vigente_antes && c.grupo_contagio < 0 && edad >= 90 && a.probabilidad(15)) {
    c.reestructurado = true;
    c.origen = viejo;
  } else if (vigente_antes && a.probabilidad(15)) {
    c.origen = viejo;
    c.observacion = a.probabilidad(500) ? kObservacionNovacion : kObservacionRefinanciado;
  } else if (c.nuevo && !c.solo_anterior && a.probabilidad(150)) {
    // A refinancing granted this month replaces a credit cancelled this month.
    for (int intento = 0; intento < 400; ++intento) {
      const size_t j = a.indice(m.creditos);
      Contrato origen;
      Azar b(_semilla(m.semilla, 0xC0, j));
      _cabecera(m, j, b, origen);
      if (!origen.cancela_actual) continue;
      c.origen = static_cast<int64_t>(j);
      c.observacion = kObservacionRefinanciado;
      break;
    }
  }

  // Days past due at each cut-off.
  int64_t& actual = c.mora[0];
  int64_t& anterior = c.mora[1];
  if (c.saneado) {
    actual = kCorte - c.otorgamiento - 60;
    anterior = kCorteAnterior - c.otorgamiento - 60;
  } else if (c.grupo_contagio >= 0) {
    if (c.peor_del_grupo) {
      actual = LIMITES_MORA[g - 1][0] + a.entre(1, 60);
      anterior = std::max<int64_t>(0, actual - 31);
    }
  } else if (!c.al_vencimiento) {
    const int64_t u = a.entre(0, 999);
    if (u >= 960) {
      anterior = a.entre(1, 330);
      actual = anterior + 31;
    } else if (u >= 930) {
      anterior = a.entre(1, 60);
    } else if (u >= 880) {
      actual = a.entre(1, 30);
    }
    // The first instalment falls due a month after the grant.
    actual = std::min(actual, std::max<int64_t>(0, kCorte - c.otorgamiento - 30));
    anterior = std::min(anterior, std::max<int64_t>(0, kCorteAnterior - c.otorgamiento - 30));
  }
  if (c.reestructurado) {
    actual = std::min<int64_t>(actual, 90);
    anterior = std::min<int64_t>(anterior, 90);
  }
  if (c.cancela_actual || c.solo_anterior) actual = 0;
  if (c.solo_anterior || c.nuevo) anterior = 0;

  c.municipio = a.indice(m.municipios.size());
  c.oficina = a.entre(1, 25);
  c.destino = a.indice(m.actividades.size());
  c.falla = _elegir_falla(m, c);
  return c;
}

// Highest class by days past due among the credits of contagion group `g` in `periodo`.
int _clase_grupo(const Modelo& m, size_t g, int periodo) {
  int clase = 1;
  const size_t inicio = g * m.separacion;
  for (size_t k = 0; k < _tamano_grupo(m, g); ++k) {
    const Contrato c = _contrato(m, inicio + k);
    clase = std::max(clase, _clase_por_mora(c.agrupacion, c.mora[periodo]));
  }
  return clase;
}

// A credit as reported in one period, faults included.
struct FilaCredito {
  uint64_t semilla = 0;
  int periodo = 0;
  Contrato c;
  int estado = 6, situacion = 1, clasificacion = 1, clase_esperada = 1, modalidad = 1;
  int64_t dias = 0, cuotas_vencidas = 0, saldo = 0, vencido = 0, en_mora = 0, interes = 0, interes_vencido = 0;
  int64_t provision = 0, provision_requerida = 0, fecha_estado = 0, comision = 0, otras_comisiones = 0;
  int64_t mto_saneado = 0, mto_original = 0, tipo_cambio = 0, tasa_costo = 0, fecha_prorroga = 0, prorrogas = 0;
  int64_t oficina = 1, credito_grupo = -1, credito_anterior = -1;
  int64_t por_vencer[7] = {}, vencidos[8] = {};
  std::string_view cuenta;        // as reported
  std::string_view cuenta_mayor;  // where the ledger books its balance
  std::string_view destino, municipio, observacion;
};

std::string_view _cuenta_credito(const Modelo& m, const Contrato& c, int situacion, int agrupacion) {
  const auto& cuentas = m.cuentas_credito.at(situacion * 10 + agrupacion);
  return cuentas[Azar(c.semilla ^ 0xA5).indice(cuentas.size())];
}

// Bucket of the past-due principal by days past due: 15, 30, 60, 90, 120, 180, 360 and beyond.
size_t _tramo_vencido(int64_t dias) {
  static constexpr int64_t LIMITES[] = {15, 30, 60, 90, 120, 180, 360};
  size_t k = 0;
  while (k < std::size(LIMITES) && dias > LIMITES[k]) ++k;
  return k;
}

// Bucket of the principal not yet due by days to maturity: 30, 60, 90, 120, 180, 360 and beyond.
size_t _tramo_por_vencer(int64_t dias) {
  static constexpr int64_t LIMITES[] = {30, 60, 90, 120, 180, 360};
  size_t k = 0;
  while (k < std::size(LIMITES) && dias > LIMITES[k]) ++k;
  return k;
}

void _aplicar_falla(const Modelo& m, FilaCredito& f) {
  const Contrato& c = f.c;
  const int64_t n = static_cast<int64_t>(c.numero);
  switch (c.falla) {
    case Falla::destino_inexistente: f.destino = m.actividad_inexistente; break;
    case Falla::municipio_inexistente: f.municipio = m.municipio_inexistente; break;
    case Falla::tipo_cambio_cordobas: f.tipo_cambio = _tipo_cambio(0); break;
    case Falla::tipo_cambio_distinto: f.tipo_cambio = _tipo_cambio(0) - 43; break;
    case Falla::modalidad_consumo: f.modalidad = 3; break;
    case Falla::grupo_en_individual: f.credito_grupo = 1 + n % 997; break;
    case Falla::oficina_cero: f.oficina = 0; break;
    case Falla::tasa_costo_cero: f.tasa_costo = 0; break;
    case Falla::cancelado_mes_anterior: f.fecha_estado = std::max(c.otorgamiento, kCorteAnterior - n % 20); break;
    case Falla::cancelado_con_mora: f.dias = 1 + n % 20; break;
    case Falla::cancelado_con_saldo: f.saldo = 100 * (50 + n % 500); break;
    case Falla::prorroga_antes_otorgamiento: f.fecha_prorroga = c.otorgamiento - 1 - n % 30; break;
    case Falla::prorroga_sin_cantidad: f.prorrogas = 0; break;
    case Falla::origen_sin_marca: f.credito_anterior = static_cast<int64_t>(2 * m.universo) + n; break;
    case Falla::cancelado_cambia_monto: f.mto_original += 100'000; break;
    case Falla::reestructurado_mismo_id:
      f.situacion = 3;
      f.credito_anterior = static_cast<int64_t>(2 * m.universo) + n;
      f.cuenta = f.cuenta_mayor = _cuenta_credito(m, c, 3, c.agrupacion);
      break;
    case Falla::tramos_descuadrados: {
      int64_t* mayor = &f.por_vencer[0];
      for (int64_t& t : f.por_vencer) mayor = t > *mayor ? &t : mayor;
      for (int64_t& t : f.vencidos) mayor = t > *mayor ? &t : mayor;
      *mayor -= std::min<int64_t>(*mayor, 10'000);
      break;
    }
    case Falla::cuenta_otro_grupo: f.cuenta = _cuenta_credito(m, c, f.situacion, c.agrupacion % 4 + 1); break;
    case Falla::mora_sin_monto: f.en_mora = 0; break;
    case Falla::provision_insuficiente: f.provision = f.provision_requerida / 2; break;
    case Falla::clasificacion_menor: f.clasificacion = f.clase_esperada - 1; break;
    case Falla::intereses_clase_d: f.interes = 5'000; break;
    default: break;
  }
}

// Fills the credit `numero` as reported in `periodo`; false when it is not reported then.
bool _fila_credito(const Modelo& m, size_t numero, int periodo, FilaCredito& f) {
  f.c = _contrato(m, numero);
  const Contrato& c = f.c;
  if (!_reportado(c, periodo)) return false;
  f.periodo = periodo;
  f.semilla = _semilla(m.semilla, 0xC1 + static_cast<uint64_t>(periodo), numero);
  Azar a(f.semilla);
  const int64_t corte = _corte(periodo);
  const bool cancelado = _cancelado(c, periodo);
  f.situacion = _situacion(c, periodo);
  f.estado = _estado(c, periodo);
  f.dias = c.mora[periodo];
  f.modalidad = c.modalidad;
  f.mto_original = c.original;
  f.tipo_cambio = c.moneda == 2 ? 0 : _tipo_cambio(periodo);
  f.tasa_costo = c.tasa_costo;
  f.fecha_prorroga = c.fecha_prorroga;
  f.prorrogas = c.prorrogas;
  f.oficina = c.oficina;
  f.credito_grupo = c.credito_grupo;
  f.credito_anterior = c.origen;
  f.destino = m.actividades[c.destino];
  f.municipio = m.municipios[c.municipio];
  f.observacion = c.observacion;
  std::fill(std::begin(f.por_vencer), std::end(f.por_vencer), 0);
  std::fill(std::begin(f.vencidos), std::end(f.vencidos), 0);
  f.cuotas_vencidas = f.saldo = f.vencido = f.en_mora = f.interes = f.interes_vencido = 0;
  f.provision = f.provision_requerida = f.comision = f.otras_comisiones = f.mto_saneado = 0;

  // Classification: by days past due, raised to the worst class of the debtor's other credits.
  f.clase_esperada = f.situacion == 6 ? 5 : _clase_por_mora(c.agrupacion, f.dias);
  int clase = f.clase_esperada;
  if (c.grupo_contagio >= 0) clase = std::max(clase, _clase_grupo(m, static_cast<size_t>(c.grupo_contagio), periodo));
  f.clasificacion = clase;
  if (periodo == 0 && c.grupo_contagio >= 0 && !c.peor_del_grupo &&
      _grupo_mal_clasificado(m, static_cast<size_t>(c.grupo_contagio)))
    f.clasificacion = f.clase_esperada;

  f.cuenta = f.cuenta_mayor = f.situacion == 6 ? std::string_view()
                                               : _cuenta_credito(m, c, f.situacion, c.agrupacion);
  if (cancelado) {
    f.fecha_estado = corte - a.entre(0, 27);
    f.clasificacion = 1;
  } else if (f.situacion == 6) {
    // Written off: out of the balance sheet, its principal in the past-due bucket of its group.
    f.fecha_estado = c.fecha_saneo;
    f.mto_saneado = c.mto_saneado;
    f.vencidos[c.agrupacion == 2 ? 6 : 7] = c.mto_saneado;
    f.cuotas_vencidas = c.cuotas ? std::min(c.cuotas, f.dias / 30) : 0;
    const int64_t anio = _fecha(c.fecha_saneo) / 10000;
    f.cuenta = f.cuenta_mayor = m.cuentas_saneados[static_cast<size_t>(std::clamp<int64_t>(anio - 2008, 1, 99))];
  } else {
    f.fecha_estado = c.otorgamiento;
    // Principal still to fall due by the schedule, plus the instalments in arrears.
    const int64_t plazo = std::max<int64_t>(1, c.vencimiento - c.otorgamiento);
    const int64_t transcurrido = std::clamp<int64_t>(corte - c.otorgamiento, 0, plazo);
    const int64_t cuota = std::max<int64_t>(1, c.original / c.meses);
    int64_t programado = c.al_vencimiento ? c.original : c.original / plazo * (plazo - transcurrido);
    programado = std::max(programado, c.original / 20);
    f.vencido = f.dias > 0 ? std::min(c.original, cuota * (1 + f.dias / 30)) : 0;
    f.saldo = std::min(c.original, programado + f.vencido);
    f.vencido = std::min(f.vencido, f.saldo);
    f.en_mora = f.vencido;
    f.vencidos[_tramo_vencido(f.dias)] = f.vencido;
    int64_t resto = f.saldo - f.vencido;
    if (c.al_vencimiento) {
      f.por_vencer[_tramo_por_vencer(c.vencimiento - corte)] = resto;
    } else {
      static constexpr int64_t MESES_TRAMO[6] = {1, 1, 1, 1, 2, 6};
      for (size_t k = 0; k < 6; ++k) resto -= (f.por_vencer[k] = std::min(resto, cuota * MESES_TRAMO[k]));
      f.por_vencer[6] = resto;
    }
    f.cuotas_vencidas = f.dias > 0 ? std::min(std::max<int64_t>(1, c.cuotas), 1 + f.dias / 30) : 0;
    // Interest accrued since the last instalment, and on the principal in arrears; none is
    // carried past the delinquency limits nor for a class D or E.
    f.interes = f.saldo * c.tasa / 1'000'000 / 12 * a.entre(3, 30) / 30;
    f.interes_vencido = f.dias > 0 ? f.vencido * c.tasa / 1'000'000 * f.dias / 360 : 0;
    if (clase >= 4 || f.dias > (c.al_vencimiento ? 30 : 90)) f.interes = f.interes_vencido = 0;
    f.comision = a.entre(0, 50'000);
    f.otras_comisiones = a.entre(0, 20'000);
    // The provision covers the class's share of balance and interest, rounded up a little.
    const int64_t base = f.saldo + (clase >= 4 ? 0 : f.interes + f.interes_vencido);
    const int64_t porcentaje = PORCENTAJES_PROVISION[c.agrupacion - 1][clase - 1];
    f.provision_requerida = (base * porcentaje + 99) / 100;
    f.provision = f.provision_requerida + f.provision_requerida / 200;
  }
  if (periodo == 0) _aplicar_falla(m, f);
  return true;
}

// Emitters of the credit file, by column name.
Emisores<FilaCredito> _emisores_credito() {
  Emisores<FilaCredito> e;
  using F = const FilaCredito&;
  using C = Celda&;
  e["cantidad_cuotas"] = [](F f, C c) { c.entero(f.c.cuotas); };
  e["cantidad_prorrogas"] = [](F f, C c) { c.entero(f.prorrogas); };
  e["comision_acumulada_por_cobrar"] = [](F f, C c) { c.fijo(f.comision, 2); };
  e["cuotas_vencidas"] = [](F f, C c) { c.entero(f.cuotas_vencidas); };
  e["dias_mora_interes"] = e["dias_mora_principal"] = [](F f, C c) { c.entero(f.dias); };
  e["fecha_otorgamiento"] = [](F f, C c) { c.entero(_fecha(f.c.otorgamiento)); };
  e["fecha_vencimiento_credito"] = [](F f, C c) { c.entero(_fecha(f.c.vencimiento)); };
  e["id_clasificacion_credito"] = [](F f, C c) { c.entero(f.clasificacion); };
  e["id_tipo_credito"] = [](F f, C c) { c.entero(f.c.tipo_credito); };
  e["id_credito"] = [](F f, C c) { c.codigo("CR", static_cast<int64_t>(f.c.numero + 1), 10); };
  e["id_credito_anterior"] = [](F f, C c) {
    f.credito_anterior < 0 ? c.nulo() : c.codigo("CR", f.credito_anterior + 1, 10);
  };
  e["id_destino_credito"] = [](F f, C c) { c.texto(f.destino); };
  e["id_garantia"] = [](F f, C c) { c.entero(f.c.original > 10'000'000 ? 1 : 0); };
  e["id_linea"] = [](F f, C c) { f.c.linea < 0 ? c.nulo() : c.codigo("LN", f.c.linea + 1, 6); };
  e["id_modalidad_credito"] = [](F f, C c) { c.entero(f.modalidad); };
  e["id_moneda"] = [](F f, C c) { c.entero(f.c.moneda); };
  e["id_moneda_linea"] = [](F f, C c) { f.c.moneda_linea ? c.entero(f.c.moneda_linea) : c.nulo(); };
  e["id_municipio"] = [](F f, C c) { c.texto(f.municipio); };
  e["id_oficina"] = [](F f, C c) { f.oficina == 0 ? c.texto("0") : c.codigo("OF", f.oficina, 3); };
  e["id_origen_recursos"] = [](F, C c) { c.entero(1); };
  e["id_periodo_cobro_interes"] = e["id_periodo_cobro_principal"] = [](F f, C c) { c.entero(f.c.periodo_cobro); };
  e["id_sindicado"] = [](F, C c) { c.entero(2); };
  e["id_situacion_credito"] = [](F f, C c) { c.entero(f.situacion); };
  e["id_tipo_agrupacion_credito"] = [](F f, C c) { c.entero(f.c.agrupacion); };
  e["interes_corriente"] = [](F f, C c) { c.fijo(f.interes, 2); };
  e["interes_vencidos"] = [](F f, C c) { c.fijo(f.interes_vencido, 2); };
  e["mto_adjudicacion_credito"] = [](F, C c) { c.fijo(0, 2); };
  e["mto_saneado"] = [](F f, C c) { c.fijo(f.mto_saneado, 2); };
  static constexpr std::array<std::string_view, 7> kPlazos = {"030", "060", "090", "120", "180", "360", "mas_360"};
  for (size_t k = 0; k < kPlazos.size(); ++k) {
    e["mto_intereses_por_vencer_" + std::string(kPlazos[k])] = [k](F f, C c) {
      c.fijo(f.interes * static_cast<int64_t>(k + 1) / 28, 2);
    };
    e["mto_por_vencer_" + std::string(kPlazos[k])] = [k](F f, C c) { c.fijo(f.por_vencer[k], 2); };
  }
  static constexpr std::array<std::string_view, 8> kVencidos = {"015", "030", "060", "090", "120", "180", "360", "mas_360"};
  for (size_t k = 0; k < kVencidos.size(); ++k)
    e["mto_vencido_" + std::string(kVencidos[k])] = [k](F f, C c) { c.fijo(f.vencidos[k], 2); };
  e["mto_original"] = [](F f, C c) { c.fijo(f.mto_original, 2); };
  e["mto_prorrogado"] = [](F f, C c) { c.fijo(f.situacion == 2 ? f.saldo : 0, 2); };
  e["observaciones"] = [](F f, C c) { c.texto(f.observacion); };
  e["otras_comisiones_por_cobrar"] = [](F f, C c) { c.fijo(f.otras_comisiones, 2); };
  e["provision"] = [](F f, C c) { c.fijo(f.provision, 2); };
  e["saldo"] = [](F f, C c) { c.fijo(f.saldo, 2); };
  e["tasa"] = e["tasa_contrato"] = [](F f, C c) { c.fijo(f.c.tasa, 4); };
  e["tasa_costo_efectiva"] = [](F f, C c) { c.fijo(f.tasa_costo, 4); };
  e["tipo_cambio_oficial"] = [](F f, C c) { c.fijo(f.tipo_cambio, 4); };
  e["id_sector_economico"] = [](F f, C c) { c.entero(SECTOR_MODALIDAD[static_cast<size_t>(f.c.modalidad)]); };
  e["id_met_atencion"] = [](F f, C c) { c.entero(f.c.metodologia); };
  e["id_tipo_zona"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.c.municipio % 2)); };
  e["fecha_ultima_prorroga"] = [](F f, C c) { f.c.prorrogado ? c.entero(_fecha(f.fecha_prorroga)) : c.nulo(); };
  e["plazo_prorroga"] = [](F f, C c) { f.c.prorrogado ? c.entero(f.c.plazo_prorroga) : c.nulo(); };
  e["fecha_estado"] = [](F f, C c) { c.entero(_fecha(f.fecha_estado)); };
  e["id_estado_credito"] = [](F f, C c) { c.entero(f.estado); };
  e["cta_contable"] = [](F f, C c) { c.texto(f.cuenta); };
  e["mto_en_mora"] = [](F f, C c) { c.fijo(f.en_mora, 2); };
  e["id_credito_grupo"] = [](F f, C c) { f.credito_grupo < 0 ? c.nulo() : c.codigo("GR", f.credito_grupo, 7); };
  e["id_analista"] = [](F f, C c) { c.texto(_id_analista(f.c.analista)); };
  return e;
}

// A debtor record.
struct FilaPersona {
  uint64_t semilla = 0;
  Persona p;
  Falla falla = Falla::ninguna;
};

// A credit-debtor pair.
struct FilaRelacion {
  uint64_t semilla = 0;
  Contrato c;
  Persona p;
  Falla falla = Falla::ninguna;
};

// Generic record of the small files: its number and seed.
struct FilaGenerada {
  uint64_t semilla = 0;
  size_t numero = 0;
  int periodo = 0;
};

// An obligation as reported in one period, with the movements of that period.
struct FilaObligacion {
  uint64_t semilla = 0;
  size_t numero = 0;
  int periodo = 0;
  int moneda = 1;
  int64_t otorgamiento = 0, vencimiento = 0, aprobado = 0, tasa = 0, cuotas = 0, saldo = 0;
  size_t fondeador = 0;
  const CuentaObligacion* cuenta = nullptr;
  struct Movimiento {
    int tipo = 1;
    int64_t monto = 0;
  };
  std::vector<Movimiento> movimientos;
  // Index of the movement written (transaction file only).
  size_t movimiento = 0;

  // Principal falling due in each of the first twelve months, and the rest beyond a year.
  int64_t cuota_mensual() const { return saldo / 24; }
  int64_t mas_de_un_anio() const { return saldo - 12 * cuota_mensual(); }
  int64_t interes() const { return saldo * tasa / 1'000'000 / 12; }
};

// Movements of obligation `o` during `periodo` from a starting balance.
std::vector<FilaObligacion::Movimiento> _movimientos(const Modelo& m, size_t o, int periodo, int64_t inicial) {
  Azar a(_semilla(m.semilla, 0x0B1 + static_cast<uint64_t>(periodo), o));
  std::vector<FilaObligacion::Movimiento> lista(static_cast<size_t>(a.entre(1, 14)));
  for (auto& mov : lista) {
    mov.tipo = a.probabilidad(200) ? 2 : 1;
    mov.monto = std::max<int64_t>(100, inicial * a.entre(1, 4) / 100);
  }
  return lista;
}

int64_t _saldo_tras(int64_t inicial, const std::vector<FilaObligacion::Movimiento>& movimientos) {
  for (const auto& mov : movimientos) inicial += mov.tipo == 2 ? mov.monto : -mov.monto;
  return std::max<int64_t>(0, inicial);
}

void _fila_obligacion(const Modelo& m, size_t o, int periodo, FilaObligacion& f) {
  f.numero = o;
  f.periodo = periodo;
  f.semilla = _semilla(m.semilla, 0x0B0, o);
  Azar a(f.semilla);
  f.moneda = a.probabilidad(400) ? 1 : 3;
  // Most funding is borrowed from institutions, some from financial obligations, a little subordinated.
  const int64_t clase = a.entre(0, 9);
  const auto& cuentas = m.cuentas_obligacion[clase < 4 ? 0 : clase < 9 ? 1 : 2][f.moneda == 3 ? 1 : 0];
  f.cuenta = &cuentas[a.indice(cuentas.size())];
  f.otorgamiento = kCorteAnterior - a.entre(60, 2000);
  f.cuotas = a.entre(12, 120);
  f.vencimiento = f.otorgamiento + f.cuotas * 30;
  if (f.vencimiento <= kCorte) f.vencimiento = kCorte + a.entre(30, 900);
  f.aprobado = a.entre(20'000, 2'000'000) * 100;  // dollars, or córdobas with value maintenance
  f.tasa = a.entre(40'000, 140'000);
  f.fondeador = a.indice(kFondeadores.size());
  // The previous period starts from a balance of its own; the current one from the previous end.
  const int64_t inicio_anterior = f.aprobado * a.entre(20, 90) / 100;
  auto anteriores = _movimientos(m, o, 1, inicio_anterior);
  const int64_t fin_anterior = _saldo_tras(inicio_anterior, anteriores);
  if (periodo == 1) {
    f.movimientos = std::move(anteriores);
    f.saldo = fin_anterior;
  } else {
    f.movimientos = _movimientos(m, o, 0, fin_anterior);
    f.saldo = _saldo_tras(fin_anterior, f.movimientos);
  }
}

// ---------------------------------------------------------------- what the ledger books

// Concepts of the portfolio-versus-ledger comparison, by the ledger prefixes they add up.
const std::array<std::vector<std::string_view>, 14> PREFIJOS_CUADRE = {{
    {"1401"},
    {"1402"},
    {"1403"},
    {"1404"},
    {"1405"},
    {"1406"},
    {"1408"},
    {"2101", "2102"},
    {"220101", "220103", "220105", "220108", "220199"},
    {"220201", "220203", "220205", "220208", "220299"},
    {"2801", "2803"},
    {"2103"},
    {"220102", "220104", "220106", "220107"},
    {"220202", "220204", "220206", "220207"},
}};
enum ConceptoCuadre { INTERESES = 5, PROVISIONES = 6, OBLIGACIONES = 7, LOCAL_HASTA_ANIO = 8, LOCAL_MAYOR_ANIO = 9,
                      SUBORDINADAS = 10, CARGOS = 11, EXTERIOR_HASTA_ANIO = 12, EXTERIOR_MAYOR_ANIO = 13 };

bool _empieza_con(std::string_view cuenta, const std::vector<std::string_view>& prefijos) {
  for (const std::string_view p : prefijos)
    if (cuenta.starts_with(p)) return true;
  return false;
}

// What the portfolio of one period puts in the ledger, and the portfolio side of
// the comparison added up the way the comparison adds it: each amount read from
// its two-decimal text, converted at the rate it carries, in file order.
struct Totales {
  std::unordered_map<std::string_view, std::array<double, 3>> hojas;  // account -> córdoba cents by currency 1-3
  std::array<double, 14> cuadre{};
  void sumar(std::string_view cuenta, int moneda, double centavos) {
    hojas[cuenta][static_cast<size_t>(moneda - 1)] += centavos;
  }
};

double _monto(int64_t centavos) { return static_cast<double>(centavos) / 100.0; }

void _sumar_credito(const Modelo& m, const FilaCredito& f, Totales& t) {
  if (f.situacion < 1 || f.situacion > 5) return;
  const int moneda = f.c.moneda;
  const double factor = moneda == 2 ? 1.0 : static_cast<double>(f.tipo_cambio) / 10000.0;
  t.cuadre[static_cast<size_t>(f.situacion - 1)] += _monto(f.saldo) * factor;
  t.cuadre[INTERESES] += (_monto(f.interes) + _monto(f.interes_vencido) + _monto(f.comision)) * factor;
  t.cuadre[PROVISIONES] += _monto(f.provision) * factor;
  const auto cordobas = [&](int64_t centavos) { return static_cast<double>(centavos) * factor; };
  t.sumar(f.cuenta_mayor, moneda, cordobas(f.saldo));
  t.sumar(m.cuentas_interes[f.situacion][f.c.agrupacion], moneda, cordobas(f.interes + f.interes_vencido));
  t.sumar(m.cuenta_comision, moneda, cordobas(f.comision));
  t.sumar(m.cuentas_provision[f.c.agrupacion], moneda, cordobas(f.provision));
}

// Obligations are converted at the run's rate of the period.
void _sumar_obligacion(const FilaObligacion& f, Totales& t) {
  const double cambio = static_cast<double>(_tipo_cambio(f.periodo)) / 10000.0;
  const auto convertir = [&](double monto) { return f.moneda == 2 ? monto : monto * cambio; };
  const std::string_view cuenta = f.cuenta->cuenta;
  const int64_t cuota = f.cuota_mensual();
  if (cuenta.starts_with("21")) {
    t.cuadre[OBLIGACIONES] += convertir(_monto(f.saldo));
    t.cuadre[CARGOS] += convertir(_monto(f.interes()) + 0.0);
    t.sumar(cuenta, f.moneda, convertir(static_cast<double>(f.saldo)));
    t.sumar(f.cuenta->intereses, f.moneda, convertir(static_cast<double>(f.interes())));
  } else if (cuenta.starts_with("2801") || cuenta.starts_with("2803")) {
    t.cuadre[SUBORDINADAS] += convertir(_monto(f.saldo));
    t.sumar(cuenta, f.moneda, convertir(static_cast<double>(f.saldo)));
  } else {
    const bool local = _empieza_con(cuenta, PREFIJOS_CUADRE[LOCAL_HASTA_ANIO]) ||
                       _empieza_con(cuenta, PREFIJOS_CUADRE[LOCAL_MAYOR_ANIO]);
    // The past-due principal (zero) and the twelve monthly buckets, in the order they are added.
    double hasta_anio = 0.0 + 0.0;
    for (int k = 0; k < 12; ++k) hasta_anio += _monto(cuota);
    t.cuadre[local ? LOCAL_HASTA_ANIO : EXTERIOR_HASTA_ANIO] += convertir(hasta_anio);
    t.cuadre[local ? LOCAL_MAYOR_ANIO : EXTERIOR_MAYOR_ANIO] += convertir(_monto(f.mas_de_un_anio()));
    t.sumar(f.cuenta->hasta_anio, f.moneda, convertir(static_cast<double>(12 * cuota)));
    t.sumar(f.cuenta->mayor_anio, f.moneda, convertir(static_cast<double>(f.mas_de_un_anio())));
  }
}

// ---------------------------------------------------------------- the files of a period

// Writes every ICC file of one period into `carpeta`, adding what the ledger
// books to `totales`; returns their paths.
std::vector<fs::path> _escribir_periodo(const Modelo& m, const fs::path& carpeta, int periodo, Totales& totales) {
  const Referencia& ref = *m.ref;
  fs::create_directories(carpeta);
  std::vector<fs::path> rutas;
  const int64_t corte = _corte(periodo);

  // ICC_Credito: the current credits, or the previous ones plus those cancelled then.
  const size_t universo = periodo == 0 ? m.creditos : m.universo;
  rutas.push_back(_escribir_archivo<FilaCredito>(ref, "ICC_Credito", carpeta, _emisores_credito(), universo,
                                                  [&](size_t i, FilaCredito& f) {
    if (!_fila_credito(m, i, periodo, f)) return false;
    _sumar_credito(m, f, totales);
    return true;
  }));

  // ICC_Persona: the debtor of every reported credit (once for a debtor of several) and its co-debtor.
  {
    Emisores<FilaPersona> e;
    using F = const FilaPersona&;
    using C = Celda&;
    e["fecha_nacimiento"] = [](F f, C c) { c.entero(f.p.nacimiento); };
    e["id_actividad_economica"] = [&m](F f, C c) {
      c.texto(f.falla == Falla::persona_actividad ? std::string_view(m.actividad_inexistente)
                                                  : std::string_view(m.actividades[f.semilla % m.actividades.size()]));
    };
    e["id_cedula_residencia"] = [](F, C c) { c.nulo(); };
    e["id_estado_civil"] = [](F f, C c) { c.entero(f.p.natural ? 1 + static_cast<int64_t>(f.semilla >> 8) % 5 : 0); };
    e["id_genero"] = [](F f, C c) { c.entero(f.p.natural ? 1 + static_cast<int64_t>(f.semilla >> 16) % 2 : 0); };
    e["id_municipio"] = [&m](F f, C c) { c.texto(m.municipios[(f.semilla >> 24) % m.municipios.size()]); };
    e["id_persona"] = [](F f, C c) { c.texto(f.p.id); };
    e["id_tipo_persona"] = [](F f, C c) { c.entero(f.p.natural ? 1 : 3); };
    e["id_tipo_documento"] = [](F f, C c) { c.entero(f.p.documento); };
    e["id_tipo_grupo"] = [](F, C c) { c.entero(1); };
    e["nombre"] = [](F f, C c) {
      Azar a(f.semilla ^ 0x4E);
      std::string nombre = f.p.natural ? _nombre_persona(a)
                                       : "Comercial " + std::string(kApellidos[a.indice(kApellidos.size())]) + " S.A.";
      if (f.falla == Falla::persona_nombre) nombre += " 2";
      c.texto(nombre);
    };
    e["id_pais"] = [](F, C c) { c.entero(159); };  // Nicaragua
    e["pep"] = [](F f, C c) { c.entero((f.semilla >> 32) % 1000 < 5 ? 1 : 0); };
    e["id_tipo_persona_juridica"] = [](F f, C c) { c.entero(f.p.natural ? 0 : 1); };
    Contrato contrato;
    rutas.push_back(_escribir_archivo<FilaPersona>(ref, "ICC_Persona", carpeta, e, universo * 2,
                                                    [&](size_t i, FilaPersona& f) {
      if (i % 2 == 0) contrato = _contrato(m, i / 2);
      if (!_reportado(contrato, periodo)) return false;
      if (i % 2 == 0) {
        if (contrato.persona != i / 2) return false;
        f.p = _persona(m, contrato.persona);
        f.falla = periodo == 0 ? contrato.falla : Falla::ninguna;
      } else {
        if (contrato.codeudor < 0) return false;
        f.p = _persona(m, static_cast<size_t>(contrato.codeudor));
        f.falla = Falla::ninguna;
      }
      f.semilla = f.p.semilla;
      return true;
    }));
  }

  // ICC_Credito_Persona: the debtor of every reported credit and, for some, a co-debtor.
  {
    Emisores<FilaRelacion> e;
    using F = const FilaRelacion&;
    using C = Celda&;
    e["id_credito"] = [](F f, C c) { c.codigo("CR", static_cast<int64_t>(f.c.numero + 1), 10); };
    e["id_persona"] = [](F f, C c) { c.texto(f.p.id); };
    e["id_tipo_documento"] = [](F f, C c) { c.entero(f.falla == Falla::relacion_documento ? 6 : f.p.documento); };
    e["id_moneda"] = [](F f, C c) { c.entero(f.falla == Falla::relacion_moneda ? f.c.moneda % 3 + 1 : f.c.moneda); };
    rutas.push_back(_escribir_archivo<FilaRelacion>(ref, "ICC_Credito_Persona", carpeta, e, universo * 2,
                                                     [&](size_t i, FilaRelacion& f) {
      if (i % 2 == 0) f.c = _contrato(m, i / 2);
      if (!_reportado(f.c, periodo)) return false;
      if (i % 2 == 1 && f.c.codeudor < 0) return false;
      f.p = _persona(m, i % 2 == 0 ? f.c.persona : static_cast<size_t>(f.c.codeudor));
      f.falla = i % 2 == 0 && periodo == 0 ? f.c.falla : Falla::ninguna;
      f.semilla = f.c.semilla ^ i;
      return true;
    }));
  }

  // ICC_Analista.
  {
    Emisores<FilaGenerada> e;
    using F = const FilaGenerada&;
    using C = Celda&;
    e["id_analista"] = [](F f, C c) { c.texto(_id_analista(static_cast<int64_t>(f.numero))); };
    e["id_tipo_documento"] = [](F, C c) { c.entero(1); };
    e["nombre"] = [](F f, C c) {
      Azar a(f.semilla);
      c.texto(_nombre_persona(a));
    };
    e["id_genero"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 2)); };
    rutas.push_back(_escribir_archivo<FilaGenerada>(ref, "ICC_Analista", carpeta, e, m.analistas, [&](size_t i, FilaGenerada& f) {
      f = {_semilla(m.semilla, 0xA1, i), i, periodo};
      return true;
    }));
  }

  // A credit reported in both periods, drawn from `a`: what the line and adjudication files name.
  const auto credito_visible = [&m](Azar& a) {
    Contrato c;
    for (int intento = 0; intento < 10'000; ++intento)
      if (_visible(c = _contrato(m, a.indice(m.creditos)))) break;
    return c;
  };

  // ICC_Linea_Credito: each line held by the debtor of a credit of both periods.
  {
    struct FilaLinea {
      uint64_t semilla = 0;
      size_t numero = 0;
      int moneda = 2;
      int64_t monto = 0;
      Persona p;
    };
    Emisores<FilaLinea> e;
    using F = const FilaLinea&;
    using C = Celda&;
    e["id_linea"] = [](F f, C c) { c.codigo("LN", static_cast<int64_t>(f.numero + 1), 6); };
    e["id_persona"] = [](F f, C c) { c.texto(f.p.id); };
    e["id_tipo_documento"] = [](F f, C c) { c.entero(f.p.documento); };
    e["id_tipo_linea"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 2)); };
    e["id_estado_linea"] = [](F, C c) { c.entero(1); };
    e["id_moneda"] = e["id_moneda_linea"] = [](F f, C c) { c.entero(f.moneda); };
    e["tipo_cambio_oficial"] = [periodo](F, C c) { c.fijo(_tipo_cambio(periodo), 4); };
    e["mto_linea"] = [](F f, C c) { c.fijo(f.monto, 2); };
    e["saldo_disponible_linea"] = [](F f, C c) { c.fijo(f.monto * static_cast<int64_t>(f.semilla % 90) / 100, 2); };
    const auto& contingentes = _o_todas(m.cuentas_contingentes, ref);
    e["cta_contable"] = [&contingentes](F f, C c) { c.texto(contingentes[(f.semilla >> 12) % contingentes.size()]); };
    rutas.push_back(_escribir_archivo<FilaLinea>(ref, "ICC_Linea_Credito", carpeta, e, m.lineas, [&](size_t i, FilaLinea& f) {
      f.semilla = _semilla(m.semilla, 0x12, i);
      Azar a(f.semilla);
      f.numero = i;
      f.moneda = _moneda_linea(m, i);
      f.monto = a.entre(50'000, 2'000'000) * 100;
      f.p = _persona(m, credito_visible(a).persona);
      return true;
    }));
  }

  // ICC_Obligacion and ICC_Trx_Obligaciones.
  {
    Emisores<FilaObligacion> e;
    using F = const FilaObligacion&;
    using C = Celda&;
    e["id_obligacion"] = [](F f, C c) { c.codigo("OB", static_cast<int64_t>(f.numero + 1), 6); };
    e["propietario"] = [](F f, C c) { c.texto(kFondeadores[f.fondeador]); };
    e["id_tipo_persona"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 2)); };
    e["nombre_fondo"] = [](F f, C c) { c.texto("Fondo " + std::string(kFondeadores[(f.fondeador + 1) % kFondeadores.size()])); };
    e["id_garantia"] = [](F, C c) { c.entero(0); };
    e["id_situacion_obligacion"] = [](F f, C c) { c.entero(f.saldo > 0 ? 1 : 5); };
    e["subordinada"] = [](F f, C c) { c.entero(f.cuenta->cuenta.starts_with("2801") ? 1 : 0); };
    e["id_moneda"] = [](F f, C c) { c.entero(f.moneda); };
    e["fecha_otorgamiento"] = [](F f, C c) { c.entero(_fecha(f.otorgamiento)); };
    e["fecha_vcto"] = [](F f, C c) { c.entero(_fecha(f.vencimiento)); };
    e["mto_solicitado"] = e["mto_aprobado"] = [](F f, C c) { c.fijo(f.aprobado, 2); };
    e["tasa_contrato"] = [](F f, C c) { c.fijo(f.tasa, 4); };
    e["id_periodo_cobro_interes"] = e["id_periodo_cobro_principal"] = [](F, C c) { c.entero(5); };
    e["cantidad_cuotas"] = [](F f, C c) { c.entero(f.cuotas); };
    e["saldo"] = [](F f, C c) { c.fijo(f.saldo, 2); };
    e["mto_principal_vencido"] = e["interes_vencidos"] = [](F, C c) { c.fijo(0, 2); };
    static constexpr std::array<std::string_view, 13> kPlazos = {"030", "060", "090", "120", "150", "180", "210",
                                                                 "240", "270", "300", "330", "360", "mas_360"};
    for (size_t k = 0; k < kPlazos.size(); ++k)
      e["mto_por_vencer_" + std::string(kPlazos[k])] = [k](F f, C c) {
        c.fijo(k < 12 ? f.cuota_mensual() : f.mas_de_un_anio(), 2);
      };
    e["interes_corriente"] = [](F f, C c) { c.fijo(f.interes(), 2); };
    e["cta_contable"] = [](F f, C c) { c.texto(f.cuenta->cuenta); };
    rutas.push_back(_escribir_archivo<FilaObligacion>(ref, "ICC_Obligacion", carpeta, e, m.obligaciones,
                                                       [&](size_t i, FilaObligacion& f) {
      _fila_obligacion(m, i, periodo, f);
      _sumar_obligacion(f, totales);
      return true;
    }));

    Emisores<FilaObligacion> t;
    t["id_obligacion"] = e["id_obligacion"];
    t["fecha"] = [corte](F f, C c) { c.entero(_fecha(corte - 27 + static_cast<int64_t>(f.movimiento))); };
    t["id_tipo_movimiento"] = [](F f, C c) { c.entero(f.movimientos[f.movimiento].tipo); };
    t["id_moneda"] = e["id_moneda"];
    t["id_origen_recursos"] = [](F, C c) { c.entero(2); };
    t["mto_mto_principal"] = [](F f, C c) { c.fijo(f.movimientos[f.movimiento].monto, 2); };
    FilaObligacion actual;
    rutas.push_back(_escribir_archivo<FilaObligacion>(ref, "ICC_Trx_Obligaciones", carpeta, t, m.obligaciones * 16,
                                                       [&](size_t i, FilaObligacion& f) {
      if (i % 16 == 0 || actual.numero != i / 16) _fila_obligacion(m, i / 16, periodo, actual);
      if (i % 16 >= actual.movimientos.size()) return false;
      f = actual;
      f.movimiento = i % 16;
      return true;
    }));
  }

  // ICC_Recuperaciones: one row per portfolio type, place and form of payment.
  {
    const auto& carteras = ref.catalogo_requerido("id_tipo_cartera");
    const auto& lugares = ref.catalogo_requerido("id_tipo_lugar");
    const auto& formas = ref.catalogo_requerido("id_forma_pago");
    Emisores<FilaGenerada> e;
    using F = const FilaGenerada&;
    using C = Celda&;
    const size_t nl = lugares.size(), nf = formas.size();
    e["id_tipo_cartera"] = [&, nl, nf](F f, C c) { c.texto(carteras[f.numero / (nl * nf)]); };
    e["id_lugar_pago"] = [&, nl, nf](F f, C c) { c.texto(lugares[f.numero / nf % nl]); };
    e["id_forma_pago"] = [&, nf](F f, C c) { c.texto(formas[f.numero % nf]); };
    e["cantidad_pagos"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 5000)); };
    e["mto_principal_cor"] = [](F f, C c) { c.fijo(static_cast<int64_t>(f.semilla % 900'000'000), 2); };
    e["mto_interes_cor"] = [](F f, C c) { c.fijo(static_cast<int64_t>((f.semilla >> 20) % 90'000'000), 2); };
    e["mto_principal_dol"] = [](F f, C c) { c.fijo(static_cast<int64_t>((f.semilla >> 8) % 20'000'000), 2); };
    e["mto_interes_dol"] = [](F f, C c) { c.fijo(static_cast<int64_t>((f.semilla >> 28) % 2'000'000), 2); };
    rutas.push_back(_escribir_archivo<FilaGenerada>(ref, "ICC_Recuperaciones", carpeta, e, carteras.size() * nl * nf,
                                             [&](size_t i, FilaGenerada& f) {
      f = {_semilla(m.semilla, 0x4EC + static_cast<uint64_t>(periodo), i), i, periodo};
      return true;
    }));
  }

  // ICC_Colocaciones: one row per placement type, fund, form of delivery and place.
  {
    const auto& tipos = ref.catalogo_requerido("id_tipo_colocacion");
    const auto& fondos = ref.catalogo_requerido("id_tipo_fondo_colocacion");
    const auto& formas = ref.catalogo_requerido("id_forma_pago");
    const auto& lugares = ref.catalogo_requerido("id_tipo_lugar");
    Emisores<FilaGenerada> e;
    using F = const FilaGenerada&;
    using C = Celda&;
    const size_t nf = fondos.size(), nm = formas.size(), nl = lugares.size();
    e["id_tipo_colocacion"] = [&, nf, nm, nl](F f, C c) { c.texto(tipos[f.numero / (nf * nm * nl)]); };
    e["id_tipo_fondo"] = [&, nf, nm, nl](F f, C c) { c.texto(fondos[f.numero / (nm * nl) % nf]); };
    e["otro_fondo"] = [&, nf, nm, nl](F f, C c) {
      fondos[f.numero / (nm * nl) % nf] == "99" ? c.texto("Fondos de cooperativas locales") : c.nulo();
    };
    e["id_forma_entrega"] = [&, nm, nl](F f, C c) { c.texto(formas[f.numero / nl % nm]); };
    e["id_tipo_lugar"] = [&, nl](F f, C c) { c.texto(lugares[f.numero % nl]); };
    e["cantidad_creditos"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 800)); };
    e["mto_prestamo_cor"] = [](F f, C c) { c.fijo(100'000 + static_cast<int64_t>(f.semilla % 900'000'000), 2); };
    e["mto_prestamo_dol"] = [](F f, C c) { c.fijo(10'000 + static_cast<int64_t>((f.semilla >> 8) % 20'000'000), 2); };
    e["mto_desembolsado_cor"] = [](F f, C c) { c.fijo(100'000 + static_cast<int64_t>(f.semilla % 900'000'000) * 9 / 10, 2); };
    e["mto_desembolsado_dol"] = [](F f, C c) { c.fijo(10'000 + static_cast<int64_t>((f.semilla >> 8) % 20'000'000) * 9 / 10, 2); };
    rutas.push_back(_escribir_archivo<FilaGenerada>(ref, "ICC_Colocaciones", carpeta, e, tipos.size() * nf * nm * nl,
                                             [&](size_t i, FilaGenerada& f) {
      f = {_semilla(m.semilla, 0xC01 + static_cast<uint64_t>(periodo), i), i, periodo};
      return true;
    }));
  }

  // ICC_Adjudicaciones: assets received in payment of credits of both periods.
  {
    struct FilaAdjudicacion {
      uint64_t semilla = 0;
      size_t numero = 0;
      std::string creditos;
    };
    Emisores<FilaAdjudicacion> e;
    using F = const FilaAdjudicacion&;
    using C = Celda&;
    auto vendido = [](F f) { return (f.semilla >> 40) % 10 == 0; };
    e["id_bien"] = [](F f, C c) { c.codigo("BN", static_cast<int64_t>(f.numero + 1), 6); };
    e["id_tipo_bien"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 7)); };
    e["descripcion"] = [](F f, C c) { c.texto(kBienes[(f.semilla >> 4) % kBienes.size()]); };
    e["id_creditos"] = [](F f, C c) { c.texto(f.creditos); };
    e["propietario_anterior"] = [](F f, C c) {
      Azar a(f.semilla ^ 0x77);
      c.texto(_nombre_persona(a));
    };
    e["nro_doc_propietario_anterior"] = [&m](F f, C c) { c.texto(_persona(m, f.semilla % m.universo).id); };
    e["direccion"] = [](F f, C c) {
      c.texto("Barrio " + std::string(kApellidos[(f.semilla >> 6) % kApellidos.size()]) + ", casa " +
              std::to_string(1 + (f.semilla >> 10) % 300));
    };
    e["id_departamento"] = [&m](F f, C c) { c.texto(m.departamentos[(f.semilla >> 14) % m.departamentos.size()]); };
    e["fecha_adjudicacion"] = [corte](F f, C c) { c.entero(_fecha(corte - static_cast<int64_t>((f.semilla >> 18) % 1500))); };
    e["id_moneda"] = [](F f, C c) { c.entero((f.semilla >> 22) % 3 == 0 ? 3 : 1); };
    e["mto_adjudicacion"] = [](F f, C c) { c.fijo(1'000'000 + static_cast<int64_t>((f.semilla >> 24) % 300'000'000), 2); };
    e["provision"] = [](F f, C c) { c.fijo(static_cast<int64_t>((f.semilla >> 24) % 300'000'000) / 2, 2); };
    e["id_estado_bien"] = [vendido](F f, C c) { c.entero(vendido(f) ? 2 : 1); };
    e["mto_vendido"] = [vendido](F f, C c) {
      vendido(f) ? c.fijo(1'000'000 + static_cast<int64_t>((f.semilla >> 24) % 300'000'000), 2) : c.nulo();
    };
    e["comprador"] = [vendido](F f, C c) {
      Azar a(f.semilla ^ 0x99);
      vendido(f) ? c.texto(_nombre_persona(a)) : c.nulo();
    };
    e["nro_doc_comprador"] = [vendido, &m](F f, C c) {
      vendido(f) ? c.texto(_persona(m, (f.semilla >> 3) % m.universo).id) : c.nulo();
    };
    rutas.push_back(_escribir_archivo<FilaAdjudicacion>(ref, "ICC_Adjudicaciones", carpeta, e, m.adjudicaciones,
                                                         [&](size_t i, FilaAdjudicacion& f) {
      f.semilla = _semilla(m.semilla, 0xAD, i);
      f.numero = i;
      f.creditos.clear();
      Azar a(f.semilla);
      const int n = a.probabilidad(200) ? 2 : 1;
      for (int k = 0; k < n; ++k) {
        if (k) f.creditos += ',';
        f.creditos += _codigo("CR", static_cast<int64_t>(credito_visible(a).numero + 1), 10);
      }
      return true;
    }));
  }
  return rutas;
}

// What the ledger books from one period when its files are not written.
void _sumar_periodo(const Modelo& m, int periodo, Totales& totales) {
  FilaCredito f;
  for (size_t i = 0; i < m.universo; ++i)
    if (_fila_credito(m, i, periodo, f)) _sumar_credito(m, f, totales);
  FilaObligacion o;
  for (size_t i = 0; i < m.obligaciones; ++i) {
    _fila_obligacion(m, i, periodo, o);
    _sumar_obligacion(o, totales);
  }
}

// ---------------------------------------------------------------- the ledger

// Nature of an account by its code: 1 grows with debits (assets but their allowances,
// expenses, debit memorandum accounts, a few equity adjustments), -1 with credits,
// 0 none. Exchange differences (6301) are kept on the credit side.
int _naturaleza(std::string_view cuenta) {
  const auto empieza = [&](std::initializer_list<std::string_view> prefijos) {
    for (const auto p : prefijos)
      if (cuenta.starts_with(p)) return true;
    return false;
  };
  if (empieza({"340103", "3802", "3902"})) return 1;
  if (empieza({"1207", "1208", "1209", "1408", "1409", "1509", "1609", "1809", "190609", "190809", "191109", "6301"}))
    return -1;
  if (empieza({"1", "5", "62", "71", "81", "82"})) return 1;
  if (empieza({"2", "3", "4", "61", "63", "75", "85", "86"})) return -1;
  return 0;
}

// Amounts of one account in one currency during a month.
struct FilaSaldo {
  uint64_t semilla = 0;
  std::string_view cuenta;
  int moneda = 0;
  int64_t inicial = 0, creditos = 0, debitos = 0, saldo = 0;
  void sumar(const FilaSaldo& o) {
    inicial += o.inicial, creditos += o.creditos, debitos += o.debitos, saldo += o.saldo;
  }
};

// Leaf accounts -> currency -> amounts, of one month.
using HojasMayor = std::map<std::string_view, std::map<int, FilaSaldo>>;

// True when `diferencia`, rounded to cents as the comparison rounds it, is zero.
bool _cero_en_centavos(double diferencia) {
  char texto[64];
  const auto r = std::to_chars(texto, texto + sizeof texto, diferencia, std::chars_format::fixed, 2);
  double leido = 1.0;
  std::from_chars(texto, r.ptr, leido);
  return leido == 0.0;
}

// The ledger of the current (0) and previous (1) month. The accounts the comparison reads
// carry the portfolio's amounts, to the cent of the comparison's own sums; the others are
// drawn from the seed. Every month opens with the previous closing, each balance follows
// from its opening and movements by the account's nature, the debit balances equal the
// credit ones, and no parent is at odds with a child of the other nature: an allowance
// under an asset keeps its balance, and the loan-loss allowance moves against the
// deferred commissions.
std::array<HojasMayor, 2> _hojas_mayor(const Modelo& m, const std::array<Totales, 2>& totales) {
  const Referencia& ref = *m.ref;
  std::map<std::string_view, std::string_view> padre_de;
  std::set<std::string_view> padres;
  for (const auto& [cuenta, padre] : ref.jerarquia) {
    padre_de[cuenta] = padre;
    if (!padre.empty()) padres.insert(padre);
  }
  std::vector<std::string_view> hojas;
  for (const auto& [cuenta, padre] : padre_de)
    if (!padres.count(cuenta)) hojas.push_back(cuenta);  // ascending, as the comparison visits them
  const size_t n = hojas.size();

  // How each leaf moves, and whether an ancestor of the other nature keeps it still.
  std::vector<int> naturaleza(n), concepto(n, -1);
  std::vector<bool> quieta(n);
  size_t compensadora = n, acreedora = n, deudora = n;
  for (size_t h = 0; h < n; ++h) {
    int propia = _naturaleza(hojas[h]);
    for (std::string_view a = padre_de[hojas[h]]; !a.empty() && propia == 0; a = padre_de[a]) propia = _naturaleza(a);
    naturaleza[h] = propia ? propia : 1;
    for (std::string_view a = padre_de[hojas[h]]; !a.empty() && a != padre_de[a]; a = padre_de[a])
      if (const int n_a = _naturaleza(a); n_a && n_a != naturaleza[h]) quieta[h] = true;
    for (size_t k = 0; k < PREFIJOS_CUADRE.size(); ++k)
      if (_empieza_con(hojas[h], PREFIJOS_CUADRE[k])) concepto[h] = static_cast<int>(k);
    if (concepto[h] < 0 && hojas[h].starts_with("1409") && compensadora == n) compensadora = h;
    if (concepto[h] < 0 && !quieta[h] && _naturaleza(hojas[h])) {
      size_t& balance = _naturaleza(hojas[h]) < 0 ? acreedora : deudora;
      const bool preferida = hojas[h].starts_with("3901") || hojas[h].starts_with("1101");
      if (balance == n || (preferida && !hojas[balance].starts_with("3901") && !hojas[balance].starts_with("1101")))
        balance = h;
    }
  }
  if (acreedora == n || deudora == n) throw std::runtime_error("cuentas_muc.json no permite cuadrar el balance.");

  // Opening and closing balances by month, leaf and currency (1-3); which currencies each leaf has.
  using Montos = std::vector<std::array<int64_t, 4>>;
  Montos inicial[2] = {Montos(n), Montos(n)}, saldo[2] = {Montos(n), Montos(n)};
  std::vector<std::array<bool, 4>> monedas(n);

  // The portfolio's accounts, agreeing with the comparison to the cent.
  for (size_t h = 0; h < n; ++h) {
    if (concepto[h] < 0 && h != compensadora) continue;
    monedas[h] = {false, true, true, true};
    for (int p = 0; p < 2; ++p) {
      const auto it = totales[p].hojas.find(hojas[h]);
      if (it == totales[p].hojas.end()) continue;
      for (int moneda = 1; moneda <= 3; ++moneda) saldo[p][h][moneda] = std::llround(it->second[moneda - 1]);
    }
  }
  for (int p = 0; p < 2; ++p)
    for (size_t k = 0; k < PREFIJOS_CUADRE.size(); ++k) {
      size_t ajuste = n;
      int64_t mayor = -1;
      for (size_t h = 0; h < n; ++h)
        if (concepto[h] == static_cast<int>(k) && saldo[p][h][2] > mayor) ajuste = h, mayor = saldo[p][h][2];
      for (int intento = 0; intento < 8 && ajuste < n; ++intento) {
        double contable = 0.0;
        for (size_t h = 0; h < n; ++h)
          if (concepto[h] == static_cast<int>(k))
            contable += static_cast<double>(saldo[p][h][1] + saldo[p][h][2] + saldo[p][h][3]) / 100.0;
        const double diferencia = totales[p].cuadre[k] - contable;
        if (_cero_en_centavos(diferencia)) break;
        const int64_t centavos = std::llround(diferencia * 100.0);
        saldo[p][ajuste][2] += centavos ? centavos : diferencia > 0 ? 1 : -1;
      }
    }

  // The other leaves, drawn from the seed.
  for (size_t h = 0; h < n; ++h) {
    Azar a(_semilla(m.semilla, 0x15C, h));
    if (concepto[h] >= 0) {
      for (int moneda = 1; moneda <= 3; ++moneda) inicial[1][h][moneda] = saldo[1][h][moneda] * a.entre(90, 110) / 100;
      continue;
    }
    if (h == compensadora) continue;
    monedas[h] = {false, false, true, a.probabilidad(250)};
    for (int moneda = 1; moneda <= 3; ++moneda) {
      if (!monedas[h][moneda]) continue;
      const int64_t base = a.entre(0, 5'000'000'000);
      inicial[1][h][moneda] = base;
      if (quieta[h]) {
        saldo[1][h][moneda] = saldo[0][h][moneda] = base;
      } else {
        saldo[1][h][moneda] = std::max<int64_t>(0, base + a.entre(-500'000'000, 500'000'000));
        saldo[0][h][moneda] = std::max<int64_t>(0, saldo[1][h][moneda] + a.entre(-500'000'000, 500'000'000));
      }
    }
  }

  // The deferred commissions take the opposite of the allowance's movement each month.
  if (compensadora < n)
    for (int moneda = 1; moneda <= 3; ++moneda) {
      int64_t anterior = 0, actual = 0;
      for (size_t h = 0; h < n; ++h)
        if (concepto[h] == PROVISIONES) {
          anterior += saldo[1][h][moneda] - inicial[1][h][moneda];
          actual += saldo[0][h][moneda] - saldo[1][h][moneda];
        }
      Azar a(_semilla(m.semilla, 0x15D, static_cast<uint64_t>(moneda)));
      inicial[1][compensadora][moneda] = a.entre(0, 500'000'000) + std::abs(anterior) + std::abs(actual);
      saldo[1][compensadora][moneda] = inicial[1][compensadora][moneda] - anterior;
      saldo[0][compensadora][moneda] = saldo[1][compensadora][moneda] - actual;
    }

  // Debit balances equal credit balances: the difference goes to the period's result or to cash.
  const auto cuadrar_balance = [&](int p) {
    int64_t diferencia = 0;
    for (size_t h = 0; h < n; ++h)
      for (int moneda = 1; moneda <= 3; ++moneda) diferencia += _naturaleza(hojas[h]) * saldo[p][h][moneda];
    if (diferencia >= 0) saldo[p][acreedora][2] += diferencia;
    else saldo[p][deudora][2] -= diferencia;
  };
  cuadrar_balance(1);
  inicial[0] = saldo[1];
  cuadrar_balance(0);

  // The month's movements, by the nature each leaf moves with.
  std::array<HojasMayor, 2> r;
  for (int p = 0; p < 2; ++p)
    for (size_t h = 0; h < n; ++h) {
      Azar a(_semilla(m.semilla, 0x15E + static_cast<uint64_t>(p), h));
      for (int moneda = 1; moneda <= 3; ++moneda) {
        if (!monedas[h][moneda]) continue;
        FilaSaldo f;
        f.cuenta = hojas[h];
        f.moneda = moneda;
        f.inicial = inicial[p][h][moneda];
        f.saldo = saldo[p][h][moneda];
        const int64_t cambio = f.saldo - f.inicial;
        const int64_t base = a.entre(0, std::max(f.inicial, f.saldo) / 10 + 1'000'000);
        const int64_t aumenta = base + std::max<int64_t>(0, cambio), disminuye = base + std::max<int64_t>(0, -cambio);
        f.debitos = naturaleza[h] > 0 ? aumenta : disminuye;
        f.creditos = naturaleza[h] > 0 ? disminuye : aumenta;
        r[static_cast<size_t>(p)][f.cuenta][moneda] = f;
      }
    }
  return r;
}

// Writes ISC_Saldos into `carpeta`: every account of the chart, a parent holding the
// sums of its children and currency 0 the sum of the currencies, as a consistent ledger does.
fs::path _escribir_isc(const Referencia& ref, const fs::path& carpeta, const HojasMayor& hojas) {
  std::map<std::string_view, std::string_view> padre_de;
  for (const auto& [cuenta, padre] : ref.jerarquia) padre_de[cuenta] = padre;
  std::map<std::string_view, std::map<int, FilaSaldo>> mayor;  // account -> currency -> amounts
  for (const auto& [cuenta, padre] : ref.jerarquia) mayor[cuenta];
  for (const auto& [cuenta, monedas] : hojas) mayor[cuenta] = monedas;
  // Longest codes first: every child is complete before it is added to its parent.
  std::vector<std::string_view> orden;
  for (const auto& [cuenta, monedas] : mayor) orden.push_back(cuenta);
  std::stable_sort(orden.begin(), orden.end(), [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  for (const std::string_view cuenta : orden) {
    const auto padre = mayor.find(padre_de[cuenta]);
    if (padre == mayor.end() || padre->first == cuenta) continue;
    for (const auto& [moneda, f] : mayor[cuenta]) padre->second[moneda].sumar(f);
  }
  std::vector<FilaSaldo> filas;
  for (auto& [cuenta, monedas] : mayor) {
    FilaSaldo integradora;
    for (const auto& [moneda, f] : monedas) integradora.sumar(f);
    integradora.cuenta = cuenta;
    filas.push_back(integradora);
    for (auto& [moneda, f] : monedas) {
      f.cuenta = cuenta;
      f.moneda = moneda;
      filas.push_back(f);
    }
  }
  Emisores<FilaSaldo> e;
  using F = const FilaSaldo&;
  using C = Celda&;
  e["cta_contable"] = [](F f, C c) { c.texto(f.cuenta); };
  e["id_moneda"] = [](F f, C c) { c.entero(f.moneda); };
  e["saldo_inicial"] = [](F f, C c) { c.fijo(f.inicial, 2); };
  e["creditos_mes"] = [](F f, C c) { c.fijo(f.creditos, 2); };
  e["debitos_mes"] = [](F f, C c) { c.fijo(f.debitos, 2); };
  e["saldo"] = [](F f, C c) { c.fijo(f.saldo, 2); };
  return _escribir_archivo<FilaSaldo>(ref, "ISC_Saldos", carpeta, e, filas.size(), [&](size_t i, FilaSaldo& f) {
    f = filas[i];
    return true;
  });
}

}  // namespace

fs::path escribir_icc_credito(const OpcionesPeriodo& opciones) {
  const Referencia ref = _cargar_referencia(opciones.dir_referencia);
  const Modelo m = _modelo(ref, opciones);
  fs::create_directories(opciones.carpeta);
  return _escribir_archivo<FilaCredito>(ref, "ICC_Credito", opciones.carpeta, _emisores_credito(), m.creditos,
                                         [&](size_t i, FilaCredito& f) { return _fila_credito(m, i, 0, f); });
}

std::vector<fs::path> generar_periodo(const OpcionesPeriodo& opciones) {
  const Referencia ref = _cargar_referencia(opciones.dir_referencia);
  const Modelo m = _modelo(ref, opciones);
  std::array<Totales, 2> totales;
  auto rutas = _escribir_periodo(m, opciones.carpeta, 0, totales[0]);
  std::vector<fs::path> anteriores;
  if (opciones.carpeta_anterior.empty()) _sumar_periodo(m, 1, totales[1]);
  else anteriores = _escribir_periodo(m, opciones.carpeta_anterior, 1, totales[1]);
  const std::array<HojasMayor, 2> mayor = _hojas_mayor(m, totales);
  rutas.push_back(_escribir_isc(ref, opciones.carpeta, mayor[0]));
  if (!opciones.carpeta_anterior.empty()) {
    rutas.insert(rutas.end(), anteriores.begin(), anteriores.end());
    rutas.push_back(_escribir_isc(ref, opciones.carpeta_anterior, mayor[1]));
  }
  return rutas;
}

}  // namespace zema
