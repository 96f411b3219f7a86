#include "generador_periodo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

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

// Sizes of the period and the reference codes the records draw from.
struct Modelo {
  const Referencia* ref = nullptr;
  uint64_t semilla = 0;
  size_t creditos = 0, personas = 0, lineas = 0, analistas = 0, obligaciones = 0, adjudicaciones = 0;
  size_t solo_anteriores = 0;  // credits reported cancelled in the previous period only
  std::map<int, std::vector<std::string>> cuentas_credito;  // situation * 10 + group -> accounts
  std::vector<std::string> cuentas_cartera, cuentas_contingentes, cuentas_pasivo;
  std::vector<std::string> municipios, departamentos, actividades;
};

// Cut-off day and official exchange rate (four decimals) of a period (0 current, 1 previous).
int64_t _corte(int periodo) { return periodo == 0 ? kCorte : kCorteAnterior; }
int64_t _tipo_cambio(int periodo) { return periodo == 0 ? 366'243 : 365'442; }

const std::vector<std::string>& _o_todas(const std::vector<std::string>& lista, const Referencia& ref) {
  return lista.empty() ? ref.cuentas : lista;
}

Modelo _modelo(const Referencia& ref, const OpcionesPeriodo& opciones) {
  Modelo m;
  m.ref = &ref;
  m.semilla = opciones.semilla;
  const size_t n = opciones.creditos;
  m.creditos = n;
  m.personas = std::max<size_t>(1, n * 9 / 10);
  m.lineas = std::max<size_t>(1, n / 50);
  m.analistas = std::max<size_t>(1, n / 500);
  m.obligaciones = std::clamp<size_t>(n / 800, 10, 400);
  m.adjudicaciones = std::max<size_t>(5, n / 250);
  m.solo_anteriores = n / 50;
  for (const auto& cuenta : ref.cuentas) {
    if (cuenta.size() == 8 && cuenta.compare(0, 3, "140") == 0 && cuenta[4] == '0') {
      m.cuentas_credito[(cuenta[3] - '0') * 10 + (cuenta[5] - '0')].push_back(cuenta);
      m.cuentas_cartera.push_back(cuenta);
    }
    if (cuenta[0] == '7') m.cuentas_contingentes.push_back(cuenta);
    if (cuenta[0] == '2') m.cuentas_pasivo.push_back(cuenta);
  }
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
  return m;
}

// A debtor; the same in every period.
struct Persona {
  uint64_t semilla = 0;
  bool natural = true;
  int documento = 1;
  int64_t nacimiento = 0;  // yyyymmdd
  std::string id;
};

Persona _persona(const Modelo& m, size_t p) {
  Persona persona;
  persona.semilla = _semilla(m.semilla, 0x9E, p);
  Azar a(persona.semilla);
  persona.natural = a.probabilidad(850);
  if (persona.natural) {
    persona.nacimiento = _fecha(kCorte - a.entre(19 * 365 + 30, 80 * 365));
    persona.documento = 1;
    persona.id = _cedula(1 + static_cast<int64_t>(p / 10'000 % 999), persona.nacimiento,
                         static_cast<int64_t>(p % 10'000));
  } else {
    persona.nacimiento = _fecha(kCorte - a.entre(365, 40 * 365));
    persona.documento = 2;
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(p));
    persona.id = "J031";
    persona.id.append(static_cast<size_t>(10 - (r.ptr - buf)), '0');
    persona.id.append(buf, r.ptr);
  }
  return persona;
}

// A credit line; the same in every period.
struct Linea {
  uint64_t semilla = 0;
  size_t numero = 0;
  int moneda = 1;
  size_t persona = 0;
  int64_t monto = 0;  // cents
};

Linea _linea(const Modelo& m, size_t l) {
  Linea linea;
  linea.semilla = _semilla(m.semilla, 0x11, l);
  linea.numero = l;
  Azar a(linea.semilla);
  linea.moneda = a.probabilidad(700) ? 1 : static_cast<int>(a.entre(2, 3));
  linea.persona = a.indice(m.personas);
  linea.monto = a.entre(50'000, 20'000'000) * 100;
  return linea;
}

// The contractual data of a credit: the same in every period it is reported in.
struct Contrato {
  uint64_t semilla = 0;
  size_t numero = 0;
  bool nuevo = false;            // granted after the previous cut-off
  bool cancela_actual = false;   // cancelled during the current period
  int64_t otorgamiento = 0, vencimiento = 0, cuotas = 0, original = 0, tasa = 0, tasa_costo = 0;
  int moneda = 1, moneda_linea = 0, grupo = 1, periodo_cobro = 5;
  int64_t linea = -1, analista = 0, credito_grupo = -1;
  size_t persona = 0;
  int64_t codeudor = -1;
  bool prorrogado = false;
  int64_t fecha_prorroga = 0, plazo_prorroga = 0, prorrogas = 0;
  size_t municipio = 0, observacion = 0;
  int64_t oficina = 1, destino = 100;
};

Contrato _contrato(const Modelo& m, size_t numero) {
  Contrato c;
  c.semilla = _semilla(m.semilla, 0xC0, numero);
  c.numero = numero;
  Azar a(c.semilla);
  const bool solo_anterior = numero >= m.creditos;
  c.otorgamiento = kCorte - (solo_anterior ? a.entre(62, 1800) : a.entre(0, 1800));
  c.nuevo = c.otorgamiento > kCorteAnterior;
  c.cancela_actual = !c.nuevo && a.probabilidad(20);
  c.periodo_cobro = a.probabilidad(800) ? 5 : static_cast<int>(a.entre(2, 4));
  c.cuotas = (kCorte - c.otorgamiento) / 30 + a.entre(2, 36);
  c.vencimiento = c.otorgamiento + c.cuotas * 30 + a.entre(0, 15);
  c.original = a.entre(500, 5'000'000) * 100;
  c.tasa = a.entre(80'000, 360'000);  // 8.0000 % to 36.0000 %, four decimals
  c.tasa_costo = c.tasa + a.entre(0, 30'000);
  c.grupo = static_cast<int>(a.entre(1, 4));
  if (a.probabilidad(300)) {
    const Linea linea = _linea(m, a.indice(m.lineas));
    c.linea = static_cast<int64_t>(linea.numero);
    c.moneda = c.moneda_linea = linea.moneda;
  } else {
    c.moneda = a.probabilidad(700) ? 1 : static_cast<int>(a.entre(2, 3));
  }
  c.analista = static_cast<int64_t>(a.indice(m.analistas));
  c.persona = numero < m.personas ? numero : a.indice(m.personas);
  if (a.probabilidad(100)) {
    const size_t otro = a.indice(m.personas);
    if (otro != c.persona) c.codeudor = static_cast<int64_t>(otro);
  }
  if (a.probabilidad(100)) c.credito_grupo = a.entre(1, 20'000);
  c.prorrogado = a.probabilidad(50);
  if (c.prorrogado) {
    c.fecha_prorroga = std::min(kCorteAnterior, c.otorgamiento + a.entre(30, 300));
    c.plazo_prorroga = a.entre(1, 12);
    c.prorrogas = a.entre(1, 2);
  }
  c.municipio = a.indice(m.municipios.size());
  c.observacion = a.indice(kObservaciones.size());
  c.oficina = a.entre(1, 25);
  c.destino = a.entre(100, 999);
  return c;
}

// A credit as reported in one period.
struct FilaCredito {
  uint64_t semilla = 0;
  int periodo = 0;
  Contrato c;
  int estado = 6, situacion = 1, clasificacion = 1;
  int64_t dias_mora = 0, cuotas_vencidas = 0, saldo = 0, vencido = 0, interes = 0, interes_vencido = 0;
  int64_t provision = 0, fecha_estado = 0, comision = 0, otras_comisiones = 0;
  int64_t por_vencer[7] = {}, vencidos[8] = {};
  std::string_view cuenta;
};

// Fills the credit `numero` as reported in `periodo`; false when it is not reported then.
bool _fila_credito(const Modelo& m, size_t numero, int periodo, FilaCredito& f) {
  f.c = _contrato(m, numero);
  if (periodo == 0 && numero >= m.creditos) return false;
  if (periodo == 1 && f.c.nuevo) return false;
  f.periodo = periodo;
  f.semilla = _semilla(m.semilla, 0xC1 + static_cast<uint64_t>(periodo), numero);
  Azar a(f.semilla);
  const bool cancelado = periodo == 0 ? f.c.cancela_actual : numero >= m.creditos;
  std::fill(std::begin(f.por_vencer), std::end(f.por_vencer), 0);
  std::fill(std::begin(f.vencidos), std::end(f.vencidos), 0);
  f.dias_mora = f.cuotas_vencidas = f.saldo = f.vencido = f.interes = f.interes_vencido = f.provision = 0;
  f.comision = a.entre(0, 50'000);
  f.otras_comisiones = a.entre(0, 20'000);
  f.clasificacion = 1;
  if (cancelado) {
    f.estado = 7;
    f.situacion = 1;
    f.fecha_estado = _corte(periodo) - a.entre(0, 27);
    f.comision = f.otras_comisiones = 0;
  } else {
    f.estado = 6;
    f.fecha_estado = f.c.otorgamiento;
    if (a.probabilidad(120)) f.dias_mora = a.entre(1, std::min<int64_t>(400, _corte(periodo) - f.c.otorgamiento + 1));
    f.saldo = f.c.original * a.entre(5, 100) / 100;
    f.vencido = f.dias_mora ? f.saldo * a.entre(5, 60) / 100 : 0;
    int64_t resto = f.saldo - f.vencido;
    for (int k = 0; k < 6; ++k) resto -= (f.por_vencer[k] = resto * a.entre(0, 40) / 100);
    f.por_vencer[6] = resto;
    const int64_t d = f.dias_mora;
    const int cubeta = d <= 15 ? 0 : d <= 30 ? 1 : d <= 60 ? 2 : d <= 90 ? 3 : d <= 120 ? 4 : d <= 180 ? 5 : d <= 360 ? 6 : 7;
    f.vencidos[cubeta] = f.vencido;
    f.cuotas_vencidas = d ? std::min(f.c.cuotas, 1 + d / 30) : 0;
    f.clasificacion = d <= 15 ? 1 : d <= 30 ? 2 : d <= 60 ? 3 : d <= 90 ? 4 : 5;
    static constexpr int64_t kPorcentaje[] = {0, 1, 5, 20, 50, 100};
    f.provision = f.saldo * kPorcentaje[f.clasificacion] / 100;
    f.interes = f.saldo * f.c.tasa / 1'000'000 / 12;
    f.interes_vencido = d ? f.interes * a.entre(1, 6) : 0;
    f.situacion = d > 90 ? 4 : f.c.prorrogado ? 2 : 1;
  }
  const auto it = m.cuentas_credito.find(f.situacion * 10 + f.c.grupo);
  const auto& cuentas = it != m.cuentas_credito.end() ? it->second : _o_todas(m.cuentas_cartera, *m.ref);
  f.cuenta = cuentas[Azar(f.c.semilla ^ 0xA5).indice(cuentas.size())];
  return true;
}

// Emitters of the credit file, by column name.
Emisores<FilaCredito> _emisores_credito(const Modelo& m) {
  Emisores<FilaCredito> e;
  using F = const FilaCredito&;
  using C = Celda&;
  const auto* municipios = &m.municipios;
  e["cantidad_cuotas"] = [](F f, C c) { c.entero(f.c.cuotas); };
  e["cantidad_prorrogas"] = [](F f, C c) { c.entero(f.c.prorrogas); };
  e["comision_acumulada_por_cobrar"] = [](F f, C c) { c.fijo(f.comision, 2); };
  e["cuotas_vencidas"] = [](F f, C c) { c.entero(f.cuotas_vencidas); };
  e["dias_mora_interes"] = e["dias_mora_principal"] = [](F f, C c) { c.entero(f.dias_mora); };
  e["fecha_otorgamiento"] = [](F f, C c) { c.entero(_fecha(f.c.otorgamiento)); };
  e["fecha_vencimiento_credito"] = [](F f, C c) { c.entero(_fecha(f.c.vencimiento)); };
  e["id_clasificacion_credito"] = [](F f, C c) { c.entero(f.clasificacion); };
  e["id_tipo_credito"] = [](F f, C c) { c.entero(f.c.grupo == 2 ? 2 : 1); };
  e["id_credito"] = [](F f, C c) { c.codigo("CR", static_cast<int64_t>(f.c.numero + 1), 10); };
  e["id_credito_anterior"] = [](F, C c) { c.nulo(); };
  e["id_destino_credito"] = [](F f, C c) { c.entero(f.c.destino); };
  e["id_garantia"] = [](F f, C c) { c.entero(f.c.original > 100'000'000 ? 1 : 0); };
  e["id_linea"] = [](F f, C c) { f.c.linea < 0 ? c.nulo() : c.codigo("LN", f.c.linea + 1, 6); };
  e["id_modalidad_credito"] = [](F f, C c) { c.entero(f.c.grupo == 2 ? 3 : f.c.grupo == 3 ? 4 : 1 + static_cast<int64_t>(f.c.semilla % 2)); };
  e["id_moneda"] = [](F f, C c) { c.entero(f.c.moneda); };
  e["id_moneda_linea"] = [](F f, C c) { f.c.moneda_linea ? c.entero(f.c.moneda_linea) : c.nulo(); };
  e["id_municipio"] = [municipios](F f, C c) { c.texto((*municipios)[f.c.municipio]); };
  e["id_oficina"] = [](F f, C c) { c.codigo("OF", f.c.oficina, 3); };
  e["id_origen_recursos"] = [](F, C c) { c.entero(1); };
  e["id_periodo_cobro_interes"] = e["id_periodo_cobro_principal"] = [](F f, C c) { c.entero(f.c.periodo_cobro); };
  e["id_sindicado"] = [](F, C c) { c.entero(2); };
  e["id_situacion_credito"] = [](F f, C c) { c.entero(f.situacion); };
  e["id_tipo_agrupacion_credito"] = [](F f, C c) { c.entero(f.c.grupo); };
  e["interes_corriente"] = [](F f, C c) { c.fijo(f.interes, 2); };
  e["interes_vencidos"] = [](F f, C c) { c.fijo(f.interes_vencido, 2); };
  e["mto_adjudicacion_credito"] = e["mto_saneado"] = [](F, C c) { c.fijo(0, 2); };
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
  e["mto_original"] = [](F f, C c) { c.fijo(f.c.original, 2); };
  e["mto_prorrogado"] = [](F f, C c) { c.fijo(f.c.prorrogado ? f.saldo : 0, 2); };
  e["observaciones"] = [](F f, C c) { c.texto(kObservaciones[f.c.observacion]); };
  e["otras_comisiones_por_cobrar"] = [](F f, C c) { c.fijo(f.otras_comisiones, 2); };
  e["provision"] = [](F f, C c) { c.fijo(f.provision, 2); };
  e["saldo"] = [](F f, C c) { c.fijo(f.saldo, 2); };
  e["tasa"] = e["tasa_contrato"] = [](F f, C c) { c.fijo(f.c.tasa, 4); };
  e["tasa_costo_efectiva"] = [](F f, C c) { c.fijo(f.c.tasa_costo, 4); };
  e["tipo_cambio_oficial"] = [](F f, C c) { c.fijo(_tipo_cambio(f.periodo), 4); };
  e["id_sector_economico"] = [](F f, C c) { c.entero(f.c.grupo == 2 ? 13 : f.c.grupo == 3 ? 12 : 7); };
  e["id_met_atencion"] = [](F f, C c) { c.entero(f.c.credito_grupo >= 0 ? 2 : 1); };
  e["id_tipo_zona"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.c.municipio % 2)); };
  e["fecha_ultima_prorroga"] = [](F f, C c) { f.c.prorrogado ? c.entero(_fecha(f.c.fecha_prorroga)) : c.nulo(); };
  e["plazo_prorroga"] = [](F f, C c) { f.c.prorrogado ? c.entero(f.c.plazo_prorroga) : c.nulo(); };
  e["fecha_estado"] = [](F f, C c) { c.entero(_fecha(f.fecha_estado)); };
  e["id_estado_credito"] = [](F f, C c) { c.entero(f.estado); };
  e["cta_contable"] = [](F f, C c) { c.texto(f.cuenta); };
  e["mto_en_mora"] = [](F f, C c) { c.fijo(f.vencido, 2); };
  e["id_credito_grupo"] = [](F f, C c) { f.c.credito_grupo < 0 ? c.nulo() : c.codigo("GR", f.c.credito_grupo, 7); };
  e["id_analista"] = [](F f, C c) { c.texto(_id_analista(f.c.analista)); };
  return e;
}

// A debtor record.
struct FilaPersona {
  uint64_t semilla = 0;
  Persona p;
};

// A credit-debtor pair.
struct FilaRelacion {
  uint64_t semilla = 0;
  Contrato c;
  Persona p;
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
  struct Movimiento {
    int tipo = 1;
    int64_t monto = 0;
  };
  std::vector<Movimiento> movimientos;
  // Index of the movement written (transaction file only).
  size_t movimiento = 0;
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
  f.otorgamiento = kCorteAnterior - a.entre(60, 2000);
  f.cuotas = a.entre(12, 120);
  f.vencimiento = f.otorgamiento + f.cuotas * 30;
  if (f.vencimiento <= kCorte) f.vencimiento = kCorte + a.entre(30, 900);
  f.aprobado = a.entre(100'000, 50'000'000) * 100;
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

// Writes every file of one period into `carpeta`; returns their paths.
// True for an account that grows with debits: assets (but their allowances), expenses,
// debit memorandum accounts and a few equity adjustments; the others grow with credits.
bool _deudora(std::string_view cuenta) {
  const auto empieza = [&](std::initializer_list<std::string_view> prefijos) {
    for (const auto p : prefijos)
      if (cuenta.starts_with(p)) return true;
    return false;
  };
  if (empieza({"340103", "3802", "3902"})) return true;
  if (empieza({"1207", "1208", "1209", "1408", "1409", "1509", "1609", "1809", "190609", "190809", "191109"}))
    return false;
  return empieza({"1", "5", "62", "6301", "71", "81", "82"});
}

std::vector<fs::path> _escribir_periodo(const Modelo& m, const fs::path& carpeta, int periodo) {
  const Referencia& ref = *m.ref;
  fs::create_directories(carpeta);
  std::vector<fs::path> rutas;
  const int64_t corte = _corte(periodo);

  // ICC_Credito: the current credits, or the previous ones plus those cancelled then.
  const size_t universo = periodo == 0 ? m.creditos : m.creditos + m.solo_anteriores;
  rutas.push_back(_escribir_archivo<FilaCredito>(ref, "ICC_Credito", carpeta, _emisores_credito(m), universo,
                                                  [&](size_t i, FilaCredito& f) { return _fila_credito(m, i, periodo, f); }));

  // ICC_Persona.
  {
    Emisores<FilaPersona> e;
    using F = const FilaPersona&;
    using C = Celda&;
    e["fecha_nacimiento"] = [](F f, C c) { c.entero(f.p.nacimiento); };
    e["id_actividad_economica"] = [&m](F f, C c) { c.texto(m.actividades[f.semilla % m.actividades.size()]); };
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
      if (f.p.natural) return c.texto(_nombre_persona(a));
      c.texto("Comercial " + std::string(kApellidos[a.indice(kApellidos.size())]) + " S.A.");
    };
    e["id_pais"] = [](F, C c) { c.entero(159); };  // Nicaragua
    e["pep"] = [](F f, C c) { c.entero((f.semilla >> 32) % 1000 < 5 ? 1 : 0); };
    e["id_tipo_persona_juridica"] = [](F f, C c) { c.entero(f.p.natural ? 0 : 1); };
    rutas.push_back(_escribir_archivo<FilaPersona>(ref, "ICC_Persona", carpeta, e, m.personas, [&](size_t i, FilaPersona& f) {
      f.p = _persona(m, i);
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
    e["id_tipo_documento"] = [](F f, C c) { c.entero(f.p.documento); };
    e["id_moneda"] = [](F f, C c) { c.entero(f.c.moneda); };
    rutas.push_back(_escribir_archivo<FilaRelacion>(ref, "ICC_Credito_Persona", carpeta, e, universo * 2,
                                                     [&](size_t i, FilaRelacion& f) {
      f.c = _contrato(m, i / 2);
      if (periodo == 1 && f.c.nuevo) return false;
      if (i % 2 == 1 && f.c.codeudor < 0) return false;
      f.p = _persona(m, i % 2 == 0 ? f.c.persona : static_cast<size_t>(f.c.codeudor));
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

  // ICC_Linea_Credito.
  {
    struct FilaLinea {
      uint64_t semilla = 0;
      Linea l;
      Persona p;
    };
    Emisores<FilaLinea> e;
    using F = const FilaLinea&;
    using C = Celda&;
    e["id_linea"] = [](F f, C c) { c.codigo("LN", static_cast<int64_t>(f.l.numero + 1), 6); };
    e["id_persona"] = [](F f, C c) { c.texto(f.p.id); };
    e["id_tipo_documento"] = [](F f, C c) { c.entero(f.p.documento); };
    e["id_tipo_linea"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 2)); };
    e["id_estado_linea"] = [](F, C c) { c.entero(1); };
    e["id_moneda"] = e["id_moneda_linea"] = [](F f, C c) { c.entero(f.l.moneda); };
    e["tipo_cambio_oficial"] = [periodo](F, C c) { c.fijo(_tipo_cambio(periodo), 4); };
    e["mto_linea"] = [](F f, C c) { c.fijo(f.l.monto, 2); };
    e["saldo_disponible_linea"] = [](F f, C c) { c.fijo(f.l.monto * static_cast<int64_t>(f.semilla % 90) / 100, 2); };
    const auto& contingentes = _o_todas(m.cuentas_contingentes, ref);
    e["cta_contable"] = [&contingentes](F f, C c) { c.texto(contingentes[(f.semilla >> 12) % contingentes.size()]); };
    rutas.push_back(_escribir_archivo<FilaLinea>(ref, "ICC_Linea_Credito", carpeta, e, m.lineas, [&](size_t i, FilaLinea& f) {
      f.l = _linea(m, i);
      f.p = _persona(m, f.l.persona);
      f.semilla = f.l.semilla;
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
    e["id_tipo_persona"] = [](F, C c) { c.entero(3); };
    e["nombre_fondo"] = [](F f, C c) { c.texto("Fondo " + std::string(kFondeadores[(f.fondeador + 1) % kFondeadores.size()])); };
    e["id_garantia"] = [](F, C c) { c.entero(0); };
    e["id_situacion_obligacion"] = [](F f, C c) { c.entero(f.saldo > 0 ? 1 : 5); };
    e["subordinada"] = [](F, C c) { c.entero(0); };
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
        const int64_t cuota = f.saldo / 24;
        c.fijo(k < 12 ? cuota : f.saldo - 12 * cuota, 2);
      };
    e["interes_corriente"] = [](F f, C c) { c.fijo(f.saldo * f.tasa / 1'000'000 / 12, 2); };
    const auto& pasivos = _o_todas(m.cuentas_pasivo, ref);
    e["cta_contable"] = [&pasivos](F f, C c) { c.texto(pasivos[(f.semilla >> 12) % pasivos.size()]); };
    rutas.push_back(_escribir_archivo<FilaObligacion>(ref, "ICC_Obligacion", carpeta, e, m.obligaciones,
                                                       [&](size_t i, FilaObligacion& f) {
      _fila_obligacion(m, i, periodo, f);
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

  // ICC_Adjudicaciones: assets received in payment of current credits.
  {
    Emisores<FilaGenerada> e;
    using F = const FilaGenerada&;
    using C = Celda&;
    auto vendido = [](F f) { return (f.semilla >> 40) % 10 == 0; };
    e["id_bien"] = [](F f, C c) { c.codigo("BN", static_cast<int64_t>(f.numero + 1), 6); };
    e["id_tipo_bien"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 7)); };
    e["descripcion"] = [](F f, C c) { c.texto(kBienes[(f.semilla >> 4) % kBienes.size()]); };
    e["id_creditos"] = [&m](F f, C c) {
      std::string lista;
      Azar a(f.semilla);
      const int n = a.probabilidad(200) ? 2 : 1;
      for (int k = 0; k < n; ++k) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(a.indice(m.creditos) + 1));
        if (k) lista += ',';
        lista += "CR";
        lista.append(static_cast<size_t>(10 - (r.ptr - buf)), '0');
        lista.append(buf, r.ptr);
      }
      c.texto(lista);
    };
    e["propietario_anterior"] = [](F f, C c) {
      Azar a(f.semilla ^ 0x77);
      c.texto(_nombre_persona(a));
    };
    e["nro_doc_propietario_anterior"] = [&m](F f, C c) { c.texto(_persona(m, f.semilla % m.personas).id); };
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
      vendido(f) ? c.texto(_persona(m, (f.semilla >> 3) % m.personas).id) : c.nulo();
    };
    rutas.push_back(_escribir_archivo<FilaGenerada>(ref, "ICC_Adjudicaciones", carpeta, e, m.adjudicaciones,
                                             [&](size_t i, FilaGenerada& f) {
      f = {_semilla(m.semilla, 0xAD, i), i, periodo};
      return true;
    }));
  }

  // ISC_Saldos: a ledger of every account of the chart. Accounts without children
  // carry córdobas (2) and some also dollars (3); a parent holds the sums of its
  // children and currency 0 the sum of the currencies, as a consistent ledger does.
  {
    struct FilaSaldo {
      uint64_t semilla = 0;
      std::string_view cuenta;
      int moneda = 0;
      int64_t inicial = 0, creditos = 0, debitos = 0, saldo = 0;
      void sumar(const FilaSaldo& o) {
        inicial += o.inicial, creditos += o.creditos, debitos += o.debitos, saldo += o.saldo;
      }
    };
    std::map<std::string_view, std::string_view> padre_de;
    std::set<std::string_view> padres;
    for (const auto& [cuenta, padre] : ref.jerarquia) {
      padre_de[cuenta] = padre;
      if (!padre.empty()) padres.insert(padre);
    }
    // Amounts of account i in a currency for a period (0 current, 1 previous): the
    // current month opens with the previous month's closing balance.
    const std::function<std::optional<FilaSaldo>(size_t, int, int)> hoja = [&](size_t i, int moneda, int p) {
      const std::string_view cuenta = ref.jerarquia[i].first;
      if (moneda == 3 && !Azar(_semilla(m.semilla, 0x15D, i)).probabilidad(250)) return std::optional<FilaSaldo>();
      Azar a(_semilla(m.semilla, 0x15C + static_cast<uint64_t>(p) * 4 + static_cast<uint64_t>(moneda), i));
      FilaSaldo f;
      f.inicial = p >= 1 ? a.entre(0, 5'000'000'000) : hoja(i, moneda, p + 1)->saldo;
      f.creditos = a.entre(0, 500'000'000);
      f.debitos = a.entre(0, 500'000'000);
      f.saldo = _deudora(cuenta) ? f.inicial + f.debitos - f.creditos : f.inicial + f.creditos - f.debitos;
      return std::optional<FilaSaldo>(f);
    };
    std::map<std::string_view, std::map<int, FilaSaldo>> mayor;  // account -> currency -> amounts
    for (size_t i = 0; i < ref.jerarquia.size(); ++i) {
      const std::string_view cuenta = ref.jerarquia[i].first;
      mayor[cuenta];
      if (padres.count(cuenta)) continue;
      for (int moneda : {2, 3})
        if (const auto f = hoja(i, moneda, periodo)) mayor[cuenta][moneda] = *f;
    }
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
    rutas.push_back(_escribir_archivo<FilaSaldo>(ref, "ISC_Saldos", carpeta, e, filas.size(),
                                                 [&](size_t i, FilaSaldo& f) {
      f = filas[i];
      return true;
    }));
  }
  return rutas;
}

}  // namespace

fs::path escribir_icc_credito(const OpcionesPeriodo& opciones) {
  const Referencia ref = _cargar_referencia(opciones.dir_referencia);
  const Modelo m = _modelo(ref, opciones);
  fs::create_directories(opciones.carpeta);
  return _escribir_archivo<FilaCredito>(ref, "ICC_Credito", opciones.carpeta, _emisores_credito(m), m.creditos,
                                         [&](size_t i, FilaCredito& f) { return _fila_credito(m, i, 0, f); });
}

std::vector<fs::path> generar_periodo(const OpcionesPeriodo& opciones) {
  const Referencia ref = _cargar_referencia(opciones.dir_referencia);
  const Modelo m = _modelo(ref, opciones);
  auto rutas = _escribir_periodo(m, opciones.carpeta, 0);
  if (!opciones.carpeta_anterior.empty()) {
    auto anteriores = _escribir_periodo(m, opciones.carpeta_anterior, 1);
    rutas.insert(rutas.end(), anteriores.begin(), anteriores.end());
  }
  return rutas;
}

}  // namespace zema
