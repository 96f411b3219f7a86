// End-to-end runs of the command-line executable: how it reads its positional
// arguments, the workbook it writes (read back with an independent reader), and
// what a failed run leaves on disk.
#include "app/linea_comandos.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/sha256.h"

extern char** environ;

namespace zema {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono;

// ---------------------------------------------------------------------------
// Processes

struct Proceso {
  int estado = -1;  // exit status, or 128 + signal
  std::string salida;
  std::string error;
};

std::string _leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void _escribir(const fs::path& ruta, const std::string& contenido) {
  fs::create_directories(ruta.parent_path());
  std::ofstream f(ruta, std::ios::binary);
  f << contenido;
}

// Runs `programa` with exactly `argumentos` (no shell), in `carpeta` when given,
// with the two resource directories of the program set for the child only.
Proceso _ejecutar(const std::string& programa, const std::vector<std::string>& argumentos, const fs::path& carpeta,
                  const fs::path& dir_ejecutable, const fs::path& dir_salidas) {
  std::vector<std::string> entorno;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    // No display either: a run must never depend on one.
    if (v.starts_with("ZEMA_DIR_EJECUTABLE=") || v.starts_with("ZEMA_DIR_RECURSOS=") || v.starts_with("DISPLAY=") ||
        v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("QT_QPA_PLATFORM="))
      continue;
    entorno.emplace_back(v);
  }
  if (!dir_ejecutable.empty()) {
    entorno.push_back("ZEMA_DIR_EJECUTABLE=" + dir_ejecutable.string());
    entorno.push_back(std::string("ZEMA_DIR_RECURSOS=") + ZEMA_DIR_FUENTES);
  }
  std::vector<char*> envp;
  for (auto& v : entorno) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = {programa};
  args.insert(args.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  fs::create_directories(dir_salidas);
  const std::string ruta_salida = (dir_salidas / "stdout").string();
  const std::string ruta_error = (dir_salidas / "stderr").string();
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 1, ruta_salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&acciones, 2, ruta_error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string dir_trabajo = carpeta.string();
  if (!carpeta.empty()) posix_spawn_file_actions_addchdir_np(&acciones, dir_trabajo.c_str());

  Proceso p;
  pid_t pid = 0;
  const int fallo = posix_spawn(&pid, programa.c_str(), &acciones, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acciones);
  if (fallo != 0) {
    p.error = fmt::format("posix_spawn falló ({})", fallo);
    return p;
  }
  // A run that hangs is stopped after a minute instead of blocking the tests.
  int estado = 0;
  const auto limite = steady_clock::now() + minutes(1);
  for (;;) {
    const pid_t r = ::waitpid(pid, &estado, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (steady_clock::now() > limite) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &estado, 0);
      break;
    }
    ::usleep(2000);
  }
  p.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  p.salida = _leer(ruta_salida);
  p.error = _leer(ruta_error);
  return p;
}

// Every entry under `carpeta` (hidden ones too) with the bytes of each file.
std::map<std::string, std::string> _instantanea(const fs::path& carpeta) {
  std::map<std::string, std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
    const std::string nombre = fs::relative(e.path(), carpeta).string();
    r[nombre] = e.is_directory() ? std::string("<carpeta>") : _leer(e.path());
  }
  return r;
}

std::vector<std::string> _nombres(const std::map<std::string, std::string>& instantanea) {
  std::vector<std::string> r;
  for (const auto& [nombre, contenido] : instantanea) r.push_back(nombre);
  return r;
}

// Last day of the month before today's local date, computed here on its own.
year_month_day _corte_por_defecto() {
  const std::time_t ahora = std::time(nullptr);
  std::tm local{};
  localtime_r(&ahora, &local);
  const year_month_day primero{year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)), day(1)};
  return year_month_day{sys_days(primero) - days(1)};
}

// ---------------------------------------------------------------------------
// Fixture files: every field filled with a value its declared type accepts,
// except the faults a row asks for.

struct Campo {
  std::string nombre, tipo;
};

std::vector<Campo> _campos(const std::string& archivo) {
  const json estructura = json::parse(_leer(fs::path(ZEMA_DIR_FUENTES) / "ValidadorZEMA" / "estructura.json"));
  for (const auto& tipo : estructura.at("tipos_envio"))
    for (const auto& a : tipo.at("archivos"))
      if (a.at("nombre") == archivo) {
        std::vector<Campo> r;
        for (const auto& c : a.at("campos")) r.push_back({c.at("nombre"), c.at("tipo_dato")});
        return r;
      }
  ADD_FAILURE() << "sin estructura para " << archivo;
  return {};
}

std::string _valor_valido(const std::string& tipo) {
  if (tipo == "int") return "1";
  if (tipo == "numeric") return "1.00";
  if (tipo == "date") return "20240101";
  return "\"A\"";
}

std::string _csv(const std::string& archivo, const std::vector<std::map<std::string, std::string>>& filas,
                 size_t filas_con_campo_extra = 0) {
  const auto campos = _campos(archivo);
  std::string texto;
  for (size_t i = 0; i < campos.size(); ++i) texto += (i ? "," : "") + campos[i].nombre;
  texto += "\n";
  for (size_t f = 0; f < filas.size(); ++f) {
    for (size_t i = 0; i < campos.size(); ++i) {
      const auto it = filas[f].find(campos[i].nombre);
      texto += (i ? "," : "") + (it != filas[f].end() ? it->second : _valor_valido(campos[i].tipo));
    }
    if (f < filas_con_campo_extra) texto += ",9";
    texto += "\n";
  }
  return texto;
}

// Credits: three unquoted texts in two fields and one id "00123" with the value "=1+1" in a whole-number field.
std::string _credito() {
  return _csv("ICC_Credito",
              {{{"id_credito", "\"00123\""}, {"cantidad_cuotas", "=1+1"}, {"observaciones", "sin comillas"}},
               {{"id_credito", "\"00124\""}, {"observaciones", "otra"}},
               {{"id_credito", "\"00125\""}, {"cta_contable", "14010101"}}});
}

// Persons: four unreadable "pep" values and three rows with one field too many.
std::string _persona() {
  std::vector<std::map<std::string, std::string>> filas;
  for (int i = 0; i < 4; ++i) filas.push_back({{"id_persona", fmt::format("\"P{}\"", i)}, {"pep", "x"}});
  return _csv("ICC_Persona", filas, 3);
}

// Obligations: three unreadable balances.
std::string _obligacion() {
  std::vector<std::map<std::string, std::string>> filas;
  for (int i = 0; i < 3; ++i) filas.push_back({{"id_obligacion", fmt::format("\"O{}\"", i)}, {"saldo", "abc"}});
  return _csv("ICC_Obligacion", filas);
}

// ---------------------------------------------------------------------------
// The workbook as the independent reader sees it.

std::string _letras(size_t columna) {
  std::string letras;
  for (size_t c = columna + 1; c > 0; c = (c - 1) / 26)
    letras.insert(letras.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letras;
}

std::string _coordenada(size_t columna, size_t fila) { return _letras(columna) + std::to_string(fila); }

// One sheet; rows count from 1 and columns from 0, as the reader names cells.
class Hoja {
public:
  explicit Hoja(const json& j) : j_(j) {
    for (const auto& [coordenada, celda] : j_.at("celdas").items()) {
      const size_t fila = std::stoul(coordenada.substr(coordenada.find_first_of("0123456789")));
      ultima_fila_ = std::max(ultima_fila_, fila);
      filas_.insert(fila);
    }
  }
  std::string nombre() const { return j_.at("nombre"); }
  const json& datos() const { return j_; }
  const json* celda(size_t fila, size_t columna) const {
    const auto& c = j_.at("celdas");
    const auto it = c.find(_coordenada(columna, fila));
    return it == c.end() ? nullptr : &*it;
  }
  std::string tipo(size_t fila, size_t columna) const {
    const json* c = celda(fila, columna);
    return c ? c->at("t").get<std::string>() : "vacia";
  }
  std::string texto(size_t fila, size_t columna) const {
    const json* c = celda(fila, columna);
    return c && c->at("t") == "s" ? c->at("valor").get<std::string>() : std::string();
  }
  std::string formato(size_t fila, size_t columna) const {
    const json* c = celda(fila, columna);
    return c ? c->at("nf").get<std::string>() : std::string();
  }
  size_t ultima_fila() const { return ultima_fila_; }
  bool con_celdas(size_t fila) const { return filas_.count(fila) > 0; }
  // Names of the header row, up to the first empty cell.
  std::vector<std::string> encabezado(size_t fila) const {
    std::vector<std::string> r;
    for (size_t c = 0; tipo(fila, c) == "s"; ++c) r.push_back(texto(fila, c));
    return r;
  }
  int columna(size_t fila_encabezado, const std::string& nombre) const {
    const auto cols = encabezado(fila_encabezado);
    const auto it = std::find(cols.begin(), cols.end(), nombre);
    return it == cols.end() ? -1 : static_cast<int>(it - cols.begin());
  }

private:
  const json& j_;
  size_t ultima_fila_ = 0;
  std::set<size_t> filas_;
};

// Where a sheet's table starts (1-based row of its header) and its data rows,
// up to the first empty row (what lies below is not part of the table).
struct TablaHoja {
  const Hoja& hoja;
  size_t encabezado;
  size_t primera() const { return encabezado + 1; }
  size_t ultima() const {
    size_t f = encabezado;
    while (hoja.con_celdas(f + 1)) ++f;
    return f;
  }
  size_t filas() const { return ultima() - encabezado; }
  std::string texto(size_t fila, const std::string& columna) const {
    const int c = hoja.columna(encabezado, columna);
    return c < 0 ? "<sin columna " + columna + ">" : hoja.texto(fila, static_cast<size_t>(c));
  }
  // First data row whose `columna` holds `valor`, or 0.
  size_t buscar(const std::string& columna, const std::string& valor) const {
    for (size_t f = primera(); f <= ultima(); ++f)
      if (texto(f, columna) == valor) return f;
    return 0;
  }
};

const std::vector<std::string> COLUMNAS_HALLAZGOS = {"Archivo", "Registro", "Regla", "Campo",
                                                     "Valor", "Valor esperado", "Detalle"};
const std::string NOTA_EXCLUIDAS_CON_FILAS =
    "Comparaciones mensuales no ejecutadas por falta de su archivo del período anterior. Son controles omitidos, no "
    "inconsistencias de los datos del período actual.";
const std::string NOTA_EXCLUIDAS_SIN_FILAS =
    "No se excluyeron comparaciones mensuales por falta de archivos del período anterior.";
const std::string SIN_CARPETA_ANTERIOR = "No se seleccionó la carpeta del período anterior. La validación se omitió.";

// The ten sheets in order: header row (0-based), note (null: none; "*": the
// excluded-validations note, which depends on its rows), header names (empty:
// not checked here), and the columns whose cells are numbers.
struct HojaEsperada {
  const char* nombre;
  size_t fila_encabezado;
  const char* nota;
  std::vector<std::string> columnas;
  std::vector<std::string> numericas;
};

const std::vector<HojaEsperada> HOJAS = {
    {"Resumen", 0, nullptr, {"Archivo", "Regla", "Descripción", "Campo", "Cantidad"}, {"Cantidad"}},
    {"Credito_Inconsistencias", 0, nullptr, COLUMNAS_HALLAZGOS, {}},
    {"Persona_Inconsistencias", 0, nullptr, COLUMNAS_HALLAZGOS, {}},
    {"Cruces_Inconsistencias", 0, nullptr, COLUMNAS_HALLAZGOS, {}},
    {"Otros_Inconsistencias", 0, nullptr, COLUMNAS_HALLAZGOS, {}},
    {"Clasif_Provision", 3, "Tabla de validación de clasificación, intereses por cobrar y provisión de cartera.", {}, {}},
    {"Situacion_Estado", 3,
     "Resumen operativo del archivo. Esta pestaña no valida ni genera inconsistencias; las validaciones se reportan en "
     "Resumen y en las pestañas de inconsistencias.",
     {}, {}},
    {"Cobertura", 3,
     "Estado de cobertura de las reglas ICC junto con sus criterios, configuraciones y limitaciones. Las filas con "
     "estado Informativa documentan el alcance y no generan inconsistencias.",
     {"Archivo", "Regla", "Descripción", "Criterio", "Tipo", "Estado", "Registros evaluados", "Motivo"},
     {"Registros evaluados"}},
    {"Validaciones_Excluidas", 3, "*", {"Archivo", "Regla", "Descripción", "Dependencia faltante", "Motivo"}, {}},
    {"Catalogo_Cuentas", 3,
     "Catálogo de cuentas MUC a modo informativo. La serie anual de créditos saneados 820402 se limita al año de la "
     "fecha de corte.",
     {"Cuenta", "Nombre de cuenta", "Nivel", "Naturaleza (D/C)"}, {"Nivel"}},
};

// Amount and percentage columns of the two per-credit sheets, checked on their data rows.
const std::map<std::string, std::vector<std::string>> COLUMNAS_DINERO = {
    {"Clasif_Provision", {"Saldo", "Intereses", "Base Provisionable", "Provisión Reportada", "Provisión Mínima"}},
    {"Situacion_Estado",
     {"Saldo", "Provisión", "Interés corriente", "Interés vencido", "Monto en mora", "Monto saneado"}},
};

// Layout of every sheet: names and order, header row, note and its merge,
// frozen panes, filter, header style, cell types and number formats.
void _comprobar_hojas(const json& libro) {
  const auto& hojas = libro.at("hojas");
  ASSERT_EQ(hojas.size(), HOJAS.size());
  for (size_t i = 0; i < HOJAS.size(); ++i) {
    const HojaEsperada& e = HOJAS[i];
    const Hoja hoja(hojas[i]);
    SCOPED_TRACE(e.nombre);
    ASSERT_EQ(hoja.nombre(), e.nombre);
    const size_t h = e.fila_encabezado + 1;
    const TablaHoja t{hoja, h};
    const auto columnas = hoja.encabezado(h);
    ASSERT_FALSE(columnas.empty());
    if (!e.columnas.empty()) {
      EXPECT_EQ(columnas, e.columnas);
    }
    const std::string ultima_letra = _letras(columnas.size() - 1);

    EXPECT_EQ(hoja.datos().at("paneles"), "A" + std::to_string(h + 1));
    EXPECT_EQ(hoja.datos().at("filtro"), fmt::format("A{}:{}{}", h, ultima_letra, t.ultima()));
    for (size_t c = 0; c < columnas.size(); ++c) {
      const json* celda = hoja.celda(h, c);
      EXPECT_TRUE(celda->at("bold").get<bool>()) << columnas[c];
      EXPECT_EQ(celda->at("relleno"), "1F4E78") << columnas[c];
    }

    if (e.nota) {
      const std::string nota = std::string(e.nota) != "*" ? e.nota
                               : t.filas() ? NOTA_EXCLUIDAS_CON_FILAS
                                           : NOTA_EXCLUIDAS_SIN_FILAS;
      EXPECT_EQ(hoja.texto(1, 0), nota);
      EXPECT_EQ(hoja.datos().at("fusiones"), json::array({fmt::format("A1:{}2", ultima_letra)}));
      for (size_t c = 0; c < columnas.size(); ++c) EXPECT_EQ(hoja.tipo(3, c), "vacia") << "fila 3";
    } else {
      EXPECT_TRUE(hoja.datos().at("fusiones").empty());
    }

    // Texts stay texts; only the number columns hold numbers, with thousands separators.
    const bool tipos_conocidos = !e.columnas.empty();
    for (size_t f = t.primera(); f <= t.ultima(); ++f)
      for (size_t c = 0; c < columnas.size(); ++c) {
        const std::string tipo = hoja.tipo(f, c);
        const bool numerica = std::count(e.numericas.begin(), e.numericas.end(), columnas[c]) > 0;
        if (numerica) {
          EXPECT_EQ(tipo, "n") << _coordenada(c, f);
          EXPECT_EQ(hoja.formato(f, c), "#,##0") << _coordenada(c, f);
        } else if (tipos_conocidos) {
          EXPECT_TRUE(tipo == "s" || tipo == "vacia") << _coordenada(c, f) << " es " << tipo;
        }
      }
    if (const auto it = COLUMNAS_DINERO.find(e.nombre); it != COLUMNAS_DINERO.end()) {
      std::vector<std::string> con_formato = it->second;
      if (std::string(e.nombre) == "Clasif_Provision") con_formato.push_back("% Provisión");
      for (const auto& nombre : con_formato) {
        const int c = hoja.columna(h, nombre);
        EXPECT_GE(c, 0) << nombre;
        if (c < 0) continue;
        const std::string esperado = nombre.starts_with("%") ? "0.00%" : "#,##0.00";
        for (size_t f = t.primera(); f <= t.ultima(); ++f)
          EXPECT_EQ(hoja.formato(f, static_cast<size_t>(c)), esperado) << nombre << " " << f;
      }
    }
  }
}

Hoja _hoja(const json& libro, const std::string& nombre) {
  for (const auto& h : libro.at("hojas"))
    if (h.at("nombre") == nombre) return Hoja(h);
  ADD_FAILURE() << "sin hoja " << nombre;
  return Hoja(libro.at("hojas").at(0));
}

struct FilaExcluida {
  std::string archivo, regla;
};

const std::vector<FilaExcluida> EXCLUIDAS_CREDITO = {
    {"ICC_Credito", "CREDITO_ANTERIOR_NO_CANCELADO"}, {"ICC_Credito", "RENEGOCIADO_ID_REUTILIZADO"},
    {"ICC_Credito", "CANCELADO_DATOS_CONTRACTUALES"}, {"ICC_Credito", "CANCELADO_PERIODO_ANTERIOR"},
    {"ICC_Credito", "CREDITO_NO_REPORTADO"},          {"ICC_Credito", "SANEADO_MODALIDAD"},
    {"ICC_Credito", "SANEADO_FECHA_DESINCORPORACION"}, {"ICC_Credito", "SANEADO_CONTINUIDAD"},
    {"ICC_Credito", "SANEADO_CAMBIO_INVALIDO"}};
const std::vector<FilaExcluida> EXCLUIDAS_OBLIGACION = {{"ICC_Obligacion", "01.006.023"},
                                                        {"ICC_Obligacion", "01.006.025"},
                                                        {"ICC_Obligacion", "OBLIGACION_CANCELADA_PERIODO_ANTERIOR"},
                                                        {"ICC_Obligacion", "OBLIGACION_NO_REPORTADA"}};

// The excluded-validations sheet lists exactly `esperadas`, in order, for want of a previous folder.
void _comprobar_excluidas(const json& libro, const std::vector<FilaExcluida>& esperadas) {
  const Hoja hoja = _hoja(libro, "Validaciones_Excluidas");
  const TablaHoja t{hoja, 4};
  ASSERT_EQ(t.filas(), esperadas.size());
  for (size_t i = 0; i < esperadas.size(); ++i) {
    const size_t f = t.primera() + i;
    EXPECT_EQ(t.texto(f, "Archivo"), esperadas[i].archivo) << f;
    EXPECT_EQ(t.texto(f, "Regla"), esperadas[i].regla) << f;
    EXPECT_FALSE(t.texto(f, "Descripción").empty()) << f;
    EXPECT_EQ(t.texto(f, "Dependencia faltante"), esperadas[i].archivo + " del período anterior") << f;
    EXPECT_EQ(t.texto(f, "Motivo"), SIN_CARPETA_ANTERIOR) << f;
  }
}

// The year accounts of written-off credits: 01 for 2009 and before, then one per year up to the cut-off year.
void _comprobar_catalogo(const json& libro, int anio_corte) {
  const Hoja hoja = _hoja(libro, "Catalogo_Cuentas");
  const TablaHoja t{hoja, 4};
  std::vector<std::pair<std::string, std::string>> anuales, esperadas;
  for (size_t f = t.primera(); f <= t.ultima(); ++f)
    if (t.texto(f, "Cuenta").starts_with("8-2-04-02-"))
      anuales.emplace_back(t.texto(f, "Cuenta"), t.texto(f, "Nombre de cuenta"));
  esperadas.emplace_back("8-2-04-02-01", "Año 2009 y anteriores");
  for (int anio = 2010; anio <= anio_corte; ++anio)
    esperadas.emplace_back(fmt::format("8-2-04-02-{:02}", anio - 2008), fmt::format("Año {}", anio));
  EXPECT_EQ(anuales, esperadas);
  const size_t f = t.buscar("Cuenta", "8-2-04-02-01");
  ASSERT_GT(f, 0u);
  const int c = hoja.columna(4, "Nivel");
  ASSERT_GE(c, 0);
  EXPECT_EQ(hoja.celda(f, static_cast<size_t>(c))->at("valor"), 5);
}

// Coverage state of one official rule.
void _comprobar_cobertura(const TablaHoja& t, const std::string& regla, const std::string& estado, int64_t registros,
                          const std::string& motivo) {
  const size_t f = t.buscar("Regla", regla);
  ASSERT_GT(f, 0u) << regla;
  EXPECT_EQ(t.texto(f, "Estado"), estado) << regla;
  const json* celda = t.hoja.celda(f, static_cast<size_t>(t.hoja.columna(t.encabezado, "Registros evaluados")));
  ASSERT_NE(celda, nullptr) << regla;
  EXPECT_EQ(celda->at("valor"), registros) << regla;
  EXPECT_EQ(t.texto(f, "Motivo"), motivo) << regla;
}

// ---------------------------------------------------------------------------

class LineaComandosE2E : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    raiz_ = fs::temp_directory_path() / fmt::format("zema e2e {}", ::getpid());
    fs::remove_all(raiz_);
    fs::create_directories(raiz_ / "ejecutable");
    fs::copy_file(fs::path(ZEMA_DIR_FUENTES) / "config.json", raiz_ / "ejecutable" / "config.json");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }

  // A fresh folder of this test, named with blanks.
  fs::path carpeta(const std::string& nombre) const {
    const std::string prueba = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path p = raiz_ / (prueba + " " + nombre);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }

  static fs::path dir_ejecutable() { return raiz_ / "ejecutable"; }

  Proceso validar(const std::vector<std::string>& argumentos, const fs::path& trabajo = {},
                  const fs::path& dir_exe = dir_ejecutable()) const {
    return _ejecutar(ZEMA_EJECUTABLE, argumentos, trabajo, dir_exe, raiz_ / "salidas");
  }

  json leer_libro(const fs::path& libro) const {
    const fs::path lector = fs::path(ZEMA_DIR_FUENTES) / "tests" / "app" / "leer_libro.py";
    const Proceso p = _ejecutar("/usr/bin/python3", {lector.string(), libro.string()}, {}, {}, raiz_ / "salidas lector");
    EXPECT_EQ(p.estado, 0) << p.error;
    return p.estado == 0 ? json::parse(p.salida) : json{{"hojas", json::array()}};
  }

  static fs::path raiz_;
};

fs::path LineaComandosE2E::raiz_;

TEST_F(LineaComandosE2E, WorkbookOfAPeriodWithFaults) {
  const fs::path periodo = carpeta("periodo actual");
  _escribir(periodo / "ICC_Credito.csv", _credito());
  _escribir(periodo / "ICC_Persona.csv", _persona());
  _escribir(periodo / "adicionales del mes" / "ICC_Obligacion.csv", _obligacion());
  const fs::path libro = periodo / "Resultado_Validacion_ICC_20250131.xlsx";

  const Proceso p = validar({(periodo / "ICC_Credito.csv").string(), (periodo / "ICC_Persona.csv").string(), "-", "-",
                             "-", (periodo / "adicionales del mes").string(), "18", "20250131", "36.6243"});
  ASSERT_EQ(p.estado, 0) << p.error;
  EXPECT_EQ(p.salida, "Resultado guardado en " + libro.string() + "\n");
  EXPECT_EQ(p.error, "");
  ASSERT_TRUE(fs::is_regular_file(libro));
  const json j = leer_libro(libro);
  _comprobar_hojas(j);

  // Summary: by count, then file, then rule, whatever order the findings came in.
  {
    const Hoja hoja = _hoja(j, "Resumen");
    const TablaHoja t{hoja, 1};
    const auto cantidad = [&](size_t f) { return hoja.celda(f, 4)->at("valor").get<int64_t>(); };
    for (size_t f = t.primera(); f < t.ultima(); ++f) {
      const auto clave = [&](size_t g) { return std::make_tuple(-cantidad(g), hoja.texto(g, 0), hoja.texto(g, 1)); };
      EXPECT_LT(clave(f), clave(f + 1)) << "fila " << f;
    }
    static const struct {
      const char* archivo;
      const char* regla;
      const char* campo;
      int64_t cantidad;
    } orden[] = {
        {"ICC_Persona", "ESTRUCTURA_TIPO_DATO", "pep", 4},
        {"ICC_Credito", "ESTRUCTURA_VARCHAR_COMILLAS", "observaciones, cta_contable", 3},
        {"ICC_OBLIGACION", "ESTRUCTURA_TIPO_DATO", "saldo", 3},
        {"ICC_Persona", "ESTRUCTURA_CANTIDAD_CAMPOS", "registro", 3},
        {"ICC_Credito", "ESTRUCTURA_TIPO_DATO", "cantidad_cuotas", 1},
    };
    size_t anterior = 0;
    for (const auto& g : orden) {
      size_t f = t.primera();
      while (f <= t.ultima() && !(hoja.texto(f, 0) == g.archivo && hoja.texto(f, 1) == g.regla)) ++f;
      ASSERT_LE(f, t.ultima()) << g.archivo << " " << g.regla;
      EXPECT_GT(f, anterior) << g.archivo << " " << g.regla;
      EXPECT_EQ(hoja.texto(f, 3), g.campo) << g.archivo << " " << g.regla;
      EXPECT_EQ(cantidad(f), g.cantidad) << g.archivo << " " << g.regla;
      anterior = f;
    }
  }

  // An identifier with leading zeros and a value that looks like a formula stay texts.
  {
    const Hoja hoja = _hoja(j, "Credito_Inconsistencias");
    const TablaHoja t{hoja, 1};
    const size_t f = t.buscar("Valor", "=1+1");
    ASSERT_GT(f, 0u);
    EXPECT_EQ(t.texto(f, "Registro"), "00123");
    EXPECT_EQ(t.texto(f, "Regla"), "ESTRUCTURA_TIPO_DATO");
    const size_t g = t.buscar("Valor", "14010101");
    ASSERT_GT(g, 0u);
    EXPECT_EQ(hoja.tipo(g, 4), "s");
  }

  // Coverage: the 272 official rules first, marked from the files and parameters given; then the informative rows.
  {
    const Hoja hoja = _hoja(j, "Cobertura");
    const TablaHoja t{hoja, 4};
    ASSERT_GT(t.filas(), 272u);
    const std::regex oficial(R"(01\.0(0[1-9]|10)\.\d{3})");
    for (size_t f = t.primera(); f < t.primera() + 272; ++f) {
      EXPECT_TRUE(std::regex_match(t.texto(f, "Regla"), oficial)) << f << " " << t.texto(f, "Regla");
      EXPECT_EQ(t.texto(f, "Tipo"), "Oficial") << f;
    }
    for (size_t f = t.primera() + 272; f <= t.ultima(); ++f) {
      EXPECT_FALSE(std::regex_match(t.texto(f, "Regla"), oficial)) << f;
      EXPECT_EQ(t.texto(f, "Estado"), "Informativa") << f;
      EXPECT_EQ(t.texto(f, "Motivo"), "Fila documental; no genera inconsistencias.") << f;
      EXPECT_EQ(hoja.celda(f, 6)->at("valor"), 0) << f;
    }
    EXPECT_EQ(t.texto(t.ultima(), "Regla"), "AUTOR");
    const size_t config = t.buscar("Regla", "CONFIG_PROVISION");
    ASSERT_GT(config, t.primera() + 271);
    EXPECT_EQ(t.texto(config, "Criterio"),
              "Porcentajes cargados al abrir la aplicación desde: " + (dir_ejecutable() / "config.json").string());
    _comprobar_cobertura(t, "01.001.001", "Validada", 3, "");
    _comprobar_cobertura(t, "01.001.108", "Validada", 3, "");
    _comprobar_cobertura(t, "01.001.078", "No evaluada", 0, "No se seleccionó ICC_Analista.");
    _comprobar_cobertura(t, "01.003.001", "Validada", 4, "");
    _comprobar_cobertura(t, "01.005.001", "No evaluada", 0, "No se seleccionó el archivo ICC_Analista.");
  }

  _comprobar_excluidas(j, [] {
    auto filas = EXCLUIDAS_CREDITO;
    filas.insert(filas.end(), EXCLUIDAS_OBLIGACION.begin(), EXCLUIDAS_OBLIGACION.end());
    return filas;
  }());
  _comprobar_catalogo(j, 2025);

  // What produced the workbook: the parameters and every file read, with its size and SHA-256,
  // in the document properties and under the summary table.
  {
    const json& propiedades = j.at("personalizadas");
    EXPECT_EQ(propiedades.value("Fecha de corte", ""), "20250131");
    EXPECT_EQ(propiedades.value("Tipo de cambio oficial", ""), "36.6243");
    EXPECT_EQ(propiedades.value("Edad mínima", ""), "18 años");
    EXPECT_EQ(propiedades.value("Validaciones desactivadas", ""), "ninguna");
    const Hoja resumen = _hoja(j, "Resumen");
    const size_t bloque = TablaHoja{resumen, 1}.ultima() + 2;
    EXPECT_EQ(resumen.texto(bloque, 0), "Procedencia de este libro");
    static const struct {
      const char* etiqueta;
      fs::path ruta;
    } archivos[] = {
        {"ICC_Credito", periodo / "ICC_Credito.csv"},
        {"ICC_Persona", periodo / "ICC_Persona.csv"},
        {"ICC_Obligacion", periodo / "adicionales del mes" / "ICC_Obligacion.csv"},
        {"Configuración", dir_ejecutable() / "config.json"},
    };
    for (size_t i = 0; i < std::size(archivos); ++i) {
      const auto& a = archivos[i];
      const std::string contenido = _leer(a.ruta);
      const std::string etiqueta = a.etiqueta;
      EXPECT_EQ(propiedades.value(etiqueta + ": archivo", ""), a.ruta.filename().string()) << etiqueta;
      EXPECT_EQ(propiedades.value(etiqueta + ": bytes", ""), std::to_string(contenido.size())) << etiqueta;
      EXPECT_EQ(propiedades.value(etiqueta + ": SHA-256", ""), sha256_hex(contenido)) << etiqueta;
      EXPECT_EQ(resumen.texto(bloque + 7 + i, 0),
                fmt::format("{}: {}, {} bytes, SHA-256 {}", etiqueta, a.ruta.filename().string(), contenido.size(),
                            sha256_hex(contenido)));
    }
  }
}

TEST_F(LineaComandosE2E, WorkbookOfA2008CutOffWithOnlyCredits) {
  const fs::path periodo = carpeta("periodo 2008");
  _escribir(periodo / "ICC_Credito.csv", _credito());
  const Proceso p = validar({(periodo / "ICC_Credito.csv").string(), "", "", "", "", "", "18", "20081231"});
  ASSERT_EQ(p.estado, 0) << p.error;
  const json j = leer_libro(periodo / "Resultado_Validacion_ICC_20081231.xlsx");
  _comprobar_hojas(j);
  _comprobar_excluidas(j, EXCLUIDAS_CREDITO);
  _comprobar_catalogo(j, 2008);
  const Hoja cobertura = _hoja(j, "Cobertura");
  const TablaHoja t{cobertura, 4};
  _comprobar_cobertura(t, "01.001.108", "No evaluada", 0, "No se proporcionó el tipo de cambio oficial de corte.");
  _comprobar_cobertura(t, "01.003.001", "No evaluada", 0, "No se seleccionó el archivo ICC_Persona.");
  EXPECT_EQ(TablaHoja(_hoja(j, "Otros_Inconsistencias"), 1).filas(), 0u);
}

TEST_F(LineaComandosE2E, MissingCreditFileStillWritesIntoItsFolder) {
  const fs::path periodo = carpeta("sin credito");
  const std::string credito = (periodo / "ICC_Credito.csv").string();
  const Proceso p = validar({credito, "-", "-", "-", "-", "-", "18", "20250131"});
  ASSERT_EQ(p.estado, 0) << p.error;
  const fs::path libro = periodo / "Resultado_Validacion_ICC_20250131.xlsx";
  EXPECT_EQ(p.salida, "Resultado guardado en " + libro.string() + "\n");
  EXPECT_EQ(_nombres(_instantanea(periodo)), std::vector<std::string>{libro.filename().string()});
  const json j = leer_libro(libro);
  _comprobar_hojas(j);
  _comprobar_excluidas(j, {});
  EXPECT_EQ(TablaHoja(_hoja(j, "Resumen"), 1).filas(), 0u);
  _comprobar_cobertura(TablaHoja{_hoja(j, "Cobertura"), 4}, "01.001.001", "No evaluada", 0,
                       "No se seleccionó el archivo ICC_Credito.");
}

TEST_F(LineaComandosE2E, PositionalArguments) {
  // The working folder holds the credit file and two folders named "-" and " ",
  // each with an obligation file: an optional path that were not taken as absent
  // would pick them up (or fail to load a folder as a main file).
  const fs::path trabajo = carpeta("trabajo");
  _escribir(trabajo / "ICC_Credito.csv", _credito());
  _escribir(trabajo / "-" / "ICC_Obligacion.csv", _obligacion());
  _escribir(trabajo / " " / "ICC_Obligacion.csv", _obligacion());
  // Additional files come only from the folder itself, and never the main ones.
  _escribir(trabajo / "adicionales" / "ICC_Persona.csv", _persona());
  _escribir(trabajo / "adicionales" / "sub" / "ICC_Obligacion.csv", _obligacion());
  _escribir(trabajo / "periodo 1" / "ICC_Credito.csv", _credito());
  const auto base = _instantanea(trabajo);
  const year_month_day corte = _corte_por_defecto();
  const std::string por_defecto = fmt::format("{:04}{:02}{:02}", static_cast<int>(corte.year()),
                                              static_cast<unsigned>(corte.month()), static_cast<unsigned>(corte.day()));

  static const std::string c = "ICC_Credito.csv";
  static const std::string edad_fuera = "La edad minima debe estar entre 0 y 120.\n";
  static const struct {
    const char* nombre;
    std::vector<std::string> argumentos;
    const char* libro;        // cut-off of the workbook written ("" today's default), or null when the run must stop
    std::string mensaje;      // stop: the exact message, or a part of it after "~"
    bool leer = false;        // read the workbook: nothing found beyond the credit file
    const char* carpeta = "";  // folder of the workbook inside the working folder
  } casos[] = {
      {"guiones como ausentes", {c, "-", "-", "-", "-", "-", "18", "20250131", "36.5", "-"}, "20250131", "", true},
      {"blancos como ausentes", {c, " ", "", "\t", " - ", " ", "18", "20250131", "36.5", "  "}, "20250131", "", true},
      {"solo el credito", {c}, "", ""},
      {"edad 0", {c, "-", "-", "-", "-", "-", "0", "20250131"}, "20250131", ""},
      {"edad 120", {c, "-", "-", "-", "-", "-", "120", "20250131"}, "20250131", ""},
      {"edad con blancos y signo", {c, "-", "-", "-", "-", "-", " +18 ", "20250131"}, "20250131", ""},
      {"edad -1", {c, "-", "-", "-", "-", "-", "-1", "20250131"}, nullptr, edad_fuera},
      {"edad 121", {c, "-", "-", "-", "-", "-", "121", "20250131"}, nullptr, edad_fuera},
      {"edad enorme", {c, "-", "-", "-", "-", "-", "99999999999999999999", "20250131"}, nullptr, edad_fuera},
      {"edad con dos signos", {c, "-", "-", "-", "-", "-", "+-0", "20250131"}, nullptr, "~+-0"},
      {"guion como edad", {c, "-", "-", "-", "-", "-", "-", "20250131"}, nullptr, "~edad"},
      {"edad decimal", {c, "-", "-", "-", "-", "-", "18.5", "20250131"}, nullptr, "~18.5"},
      {"fecha imposible", {c, "-", "-", "-", "-", "-", "18", "20240230"}, nullptr, "~20240230"},
      {"fecha con guiones", {c, "-", "-", "-", "-", "-", "18", "2024-01-31"}, nullptr, "~2024-01-31"},
      {"fecha con blanco", {c, "-", "-", "-", "-", "-", "18", "20240131 "}, nullptr, "~20240131"},
      {"guion como fecha", {c, "-", "-", "-", "-", "-", "18", "-"}, nullptr, "~Fecha"},
      {"fecha de siete cifras", {c, "-", "-", "-", "-", "-", "18", "2024131"}, "20240131", ""},
      {"tipo de cambio no numerico", {c, "-", "-", "-", "-", "-", "18", "20250131", "abc"}, nullptr, "~abc"},
      {"tipo de cambio vacio", {c, "-", "-", "-", "-", "-", "18", "20250131", ""}, nullptr, "~cambio"},
      {"tipo de cambio negativo", {c, "-", "-", "-", "-", "-", "18", "20250131", "-3"}, "20250131", ""},
      {"adicionales solo de la carpeta", {c, "-", "-", "-", "-", "adicionales", "18", "20250131"}, "20250131", "",
       true},
      {"adicionales en un archivo", {c, "-", "-", "-", "-", c, "18", "20250131"}, "20250131", "", true},
      {"ruta relativa", {"periodo 1/ICC_Credito.csv", "-", "-", "-", "-", "-", "18", "20250131"}, "20250131", "",
       false, "periodo 1"},
      {"credito que es una carpeta", {"-", "-", "-", "-", "-", "-", "18", "20250131"}, nullptr,
       "Formato no soportado para ICC_Credito: . Use .txt, .csv, .tsv o .xlsx.\n"},
      {"carpeta del credito inexistente", {"no existe/ICC_Credito.csv", "-", "-", "-", "-", "-", "18", "20250131"},
       nullptr, "~no existe/Resultado_Validacion_ICC_20250131.xlsx"},
      {"argumento 11 ignorado", {c, "-", "-", "-", "-", "-", "18", "20250131", "36.5", "-", "sobra"}, "20250131", ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const Proceso p = validar(caso.argumentos, trabajo);
    auto despues = _instantanea(trabajo);
    if (caso.libro) {
      const std::string nombre =
          (fs::path(caso.carpeta) /
           fmt::format("Resultado_Validacion_ICC_{}.xlsx", *caso.libro ? caso.libro : por_defecto.c_str()))
              .string();
      EXPECT_EQ(p.estado, 0) << caso.nombre << ": " << p.error;
      EXPECT_EQ(p.salida, "Resultado guardado en " + nombre + "\n") << caso.nombre;
      EXPECT_EQ(p.error, "") << caso.nombre;
      ASSERT_TRUE(despues.count(nombre)) << caso.nombre;
      if (caso.leer) {
        const json j = leer_libro(trabajo / nombre);
        _comprobar_excluidas(j, EXCLUIDAS_CREDITO);
        EXPECT_EQ(TablaHoja(_hoja(j, "Otros_Inconsistencias"), 1).filas(), 0u) << caso.nombre;
        EXPECT_EQ(TablaHoja(_hoja(j, "Persona_Inconsistencias"), 1).filas(), 0u) << caso.nombre;
      }
      despues.erase(nombre);
      fs::remove(trabajo / nombre);
    } else {
      EXPECT_NE(p.estado, 0) << caso.nombre;
      EXPECT_EQ(p.salida, "") << caso.nombre;
      if (caso.mensaje.starts_with("~")) {
        EXPECT_NE(p.error.find(caso.mensaje.substr(1)), std::string::npos) << caso.nombre << ": " << p.error;
      } else {
        EXPECT_EQ(p.error, caso.mensaje) << caso.nombre;
      }
    }
    EXPECT_EQ(_nombres(despues), _nombres(base)) << caso.nombre;
    EXPECT_TRUE(despues == base) << caso.nombre << ": a file changed";
  }
}

TEST_F(LineaComandosE2E, NoArgumentStopsWithAMessageAndWritesNothing) {
  const fs::path trabajo = carpeta("vacia");
  const Proceso p = validar({}, trabajo);
  EXPECT_NE(p.estado, 0);
  EXPECT_NE(p.error, "");
  EXPECT_EQ(p.salida, "");
  EXPECT_TRUE(_instantanea(trabajo).empty());
}

TEST_F(LineaComandosE2E, UnsupportedCreditFormatStopsBeforeWriting) {
  const fs::path periodo = carpeta("pdf");
  _escribir(periodo / "ICC_Credito.pdf", _credito());
  const auto antes = _instantanea(periodo);
  const Proceso p = validar({(periodo / "ICC_Credito.pdf").string(), "-", "-", "-", "-", "-", "18", "20250131"});
  EXPECT_NE(p.estado, 0);
  EXPECT_EQ(p.error, "Formato no soportado para ICC_Credito: .pdf. Use .txt, .csv, .tsv o .xlsx.\n");
  EXPECT_EQ(p.salida, "");
  EXPECT_TRUE(_instantanea(periodo) == antes);
}

TEST_F(LineaComandosE2E, OutputTakenByAFolderStopsNamingThePath) {
  const fs::path periodo = carpeta("ocupada");
  _escribir(periodo / "ICC_Credito.csv", _credito());
  const fs::path libro = periodo / "Resultado_Validacion_ICC_20250131.xlsx";
  fs::create_directory(libro);
  const auto antes = _instantanea(periodo);
  const Proceso p = validar({(periodo / "ICC_Credito.csv").string(), "-", "-", "-", "-", "-", "18", "20250131"});
  EXPECT_NE(p.estado, 0);
  EXPECT_NE(p.error.find(libro.string()), std::string::npos) << p.error;
  EXPECT_EQ(p.salida, "");
  EXPECT_EQ(_nombres(_instantanea(periodo)), _nombres(antes));
}

TEST_F(LineaComandosE2E, SecondRunWithTheSameCutOffReplacesTheWorkbook) {
  const fs::path periodo = carpeta("repetida");
  _escribir(periodo / "ICC_Credito.csv", _credito());
  const std::vector<std::string> args = {(periodo / "ICC_Credito.csv").string(), "-", "-", "-", "-", "-", "18",
                                         "20250131"};
  const fs::path libro = periodo / "Resultado_Validacion_ICC_20250131.xlsx";
  ASSERT_EQ(validar(args).estado, 0);
  _escribir(libro, "libro anterior");
  const Proceso p = validar(args);
  ASSERT_EQ(p.estado, 0) << p.error;
  EXPECT_TRUE(_leer(libro).starts_with("PK"));
  EXPECT_EQ(_nombres(_instantanea(periodo)), (std::vector<std::string>{"ICC_Credito.csv", libro.filename().string()}));
}

TEST_F(LineaComandosE2E, FailedRunKeepsThePreviousWorkbook) {
  // An unreadable chart of accounts beside the executable stops the run after the validation.
  const fs::path exe = carpeta("ejecutable roto");
  fs::copy_file(dir_ejecutable() / "config.json", exe / "config.json");
  _escribir(exe / "ValidadorZEMA" / "cuentas_muc.json", "{ roto");
  const fs::path periodo = carpeta("periodo");
  _escribir(periodo / "ICC_Credito.csv", _credito());
  _escribir(periodo / "Resultado_Validacion_ICC_20250131.xlsx", "libro anterior");
  const auto antes = _instantanea(periodo);
  const Proceso p =
      validar({(periodo / "ICC_Credito.csv").string(), "-", "-", "-", "-", "-", "18", "20250131"}, {}, exe);
  EXPECT_NE(p.estado, 0);
  EXPECT_NE(p.error.find("cuentas_muc.json"), std::string::npos) << p.error;
  EXPECT_EQ(p.salida, "");
  EXPECT_TRUE(_instantanea(periodo) == antes);
}

}  // namespace
}  // namespace zema
