#pragma once
// End-to-end test helpers: run a program as a child process with its own
// resource directories, take a snapshot of a folder, and read a result workbook
// back with an independent reader (Debian's python3-openpyxl).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "comun/entorno_prueba.h"

extern char** environ;

namespace zema::prueba {

namespace fs = std::filesystem;
using json = nlohmann::json;

// What a child process left: its exit status and its two outputs.
struct Proceso {
  int estado = -1;  // exit status, or 128 + signal
  std::string salida;
  std::string error;
};

// Runs `programa` with exactly `argumentos` (no shell), in `carpeta` when given,
// with the two resource directories of the program set for the child only.
inline Proceso ejecutar_proceso(const std::string& programa, const std::vector<std::string>& argumentos,
                                const fs::path& carpeta, const fs::path& dir_ejecutable, const fs::path& dir_salidas) {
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
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    const pid_t r = ::waitpid(pid, &estado, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > limite) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &estado, 0);
      break;
    }
    ::usleep(2000);
  }
  p.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  p.salida = leer(ruta_salida);
  p.error = leer(ruta_error);
  return p;
}

// Every entry under `carpeta` (hidden ones too) with the bytes of each file.
inline std::map<std::string, std::string> instantanea(const fs::path& carpeta) {
  std::map<std::string, std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
    const std::string nombre = fs::relative(e.path(), carpeta).string();
    r[nombre] = e.is_directory() ? std::string("<carpeta>") : leer(e.path());
  }
  return r;
}

// The entry names of a snapshot, in order.
inline std::vector<std::string> nombres_entradas(const std::map<std::string, std::string>& entradas) {
  std::vector<std::string> r;
  for (const auto& [nombre, contenido] : entradas) r.push_back(nombre);
  return r;
}

// The workbook dumped as JSON by tests/app/leer_libro.py; the reader's own output goes to `dir_salidas`.
inline json leer_libro(const fs::path& libro, const fs::path& dir_salidas) {
  const fs::path lector = fs::path(ZEMA_DIR_FUENTES) / "tests" / "app" / "leer_libro.py";
  const Proceso p = ejecutar_proceso("/usr/bin/python3", {lector.string(), libro.string()}, {}, {}, dir_salidas);
  EXPECT_EQ(p.estado, 0) << p.error;
  return p.estado == 0 ? json::parse(p.salida) : json{{"hojas", json::array()}};
}

// Spreadsheet letters of a column counted from 0 (0 -> A, 26 -> AA).
inline std::string letras_columna(size_t columna) {
  std::string letras;
  for (size_t c = columna + 1; c > 0; c = (c - 1) / 26)
    letras.insert(letras.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letras;
}

// Cell name of a column counted from 0 and a row counted from 1.
inline std::string coordenada(size_t columna, size_t fila) { return letras_columna(columna) + std::to_string(fila); }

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
    const auto it = c.find(coordenada(columna, fila));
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

// The sheet named `nombre` (a failure, and the first sheet, when there is none).
inline Hoja hoja_libro(const json& libro, const std::string& nombre) {
  for (const auto& h : libro.at("hojas"))
    if (h.at("nombre") == nombre) return Hoja(h);
  ADD_FAILURE() << "sin hoja " << nombre;
  return Hoja(libro.at("hojas").at(0));
}


}  // namespace zema::prueba
