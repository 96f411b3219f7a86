/*
 * Resolves the folders the program uses: the executable's directory, the resource directory and
 * the user's configuration folder, letting environment variables override them. It builds the
 * ordered, de-duplicated candidate paths for files a user may override. It reads reference files
 * into text under a size limit and parses them as JSON through a SAX receiver, so a failure
 * becomes an ErrorZema in Spanish with line and column. leer_json_referencia chains reading and
 * parsing, and leer_reglas_catalogo turns a parsed catalogue into rules.
 */
#include <nlohmann/json.hpp>

#include "reference/recursos.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "nucleo/error.h"
#include "plataforma/archivos.h"
#include "plataforma/proceso.h"

namespace zema {

namespace fs = std::filesystem;

namespace {
// A variable set to the empty string counts as unset.
fs::path _variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  return (v && *v) ? fs::path(v) : fs::path();
}

bool _existe(const fs::path& ruta) {
  std::error_code ec;
  return fs::exists(ruta, ec);
}

fs::path _absoluta(const fs::path& ruta) {
  std::error_code ec;
  fs::path absoluta = fs::absolute(ruta, ec);
  // On error the input is kept as given; lexically_normal then drops "." and ".." textually, so
  // "/a/b/../c" becomes "/a/c".
  return (ec ? ruta : absoluta).lexically_normal();
}

// The home folder: $HOME when absolute, else the account's entry.
fs::path _directorio_casa() {
  // A relative HOME is ignored in favour of the account's entry.
  if (fs::path casa = _variable("HOME"); casa.is_absolute()) return casa;
  return carpeta_de_la_cuenta();
}

// A folder programs are installed into: where this build installs its
// executable, or anything under /usr.
bool _carpeta_del_sistema(const fs::path& carpeta) {
  std::error_code ec;
#ifdef ZEMA_DIR_BINARIOS
  // equivalent reports false, with ec set, when either path does not exist.
  if (fs::equivalent(carpeta, ZEMA_DIR_BINARIOS, ec)) return true;
#endif
  // weakly_canonical resolves links in the existing part, so a link pointing into /usr counts; the
  // first element is the root, so "/usr/bin" gives "/", then "usr" and is a system folder, while
  // "/opt/x" is not.
  const fs::path real = fs::weakly_canonical(_absoluta(carpeta), ec);
  auto parte = real.begin();
  return parte != real.end() && ++parte != real.end() && *parte == "usr";
}
}  // namespace

fs::path directorio_ejecutable() {
  // The override is returned as given, without checking that it exists.
  if (auto v = _variable(VARIABLE_DIR_EJECUTABLE); !v.empty()) return v;
  const fs::path exe = ruta_ejecutable();
  // With no known executable path the current directory stands in.
  if (exe.empty()) return fs::current_path();
  return exe.parent_path();
}

fs::path directorio_recursos() {
  if (auto v = _variable(VARIABLE_DIR_RECURSOS); !v.empty()) return v;
  const fs::path exe = directorio_ejecutable();
#ifdef ZEMA_DATADIR_RELATIVO
  // An installation, also one moved to another prefix, keeps the data at the
  // same place relative to its bin directory.
  const fs::path relativo = (exe / ZEMA_DATADIR_RELATIVO).lexically_normal();
  std::error_code ec;
  // The relative data folder is used only when it holds a ValidadorZEMA subfolder.
  if (fs::is_directory(relativo / "ValidadorZEMA", ec)) return relativo;
#endif
  // A file only the shipped data has: overriding copies alone do not count.
  if (_existe(exe / "ValidadorZEMA" / "estructura.json")) return exe;
  // The built-in data folder is the last resort and is returned even when it does not exist.
  return fs::path(ZEMA_DATADIR);
}

fs::path ruta_recurso(std::string_view ruta_relativa) { return directorio_recursos() / fs::path(ruta_relativa); }

fs::path directorio_usuario() {
  fs::path base = _variable("XDG_CONFIG_HOME");
  // A relative or unset XDG_CONFIG_HOME falls back to $HOME/.config, as the XDG convention
  // requires.
  if (!base.is_absolute()) {
    const fs::path casa = _directorio_casa();
    // No home folder means no user folder; directorios_personales then falls back to the
    // executable's directory.
    if (casa.empty()) return {};
    base = casa / ".config";
  }
  return base / NOMBRE_CARPETA_USUARIO;
}

bool directorio_ejecutable_escribible() {
  const fs::path exe = directorio_ejecutable();
  std::error_code ec;
  // Installation folders never count as writable, even when the process could write there.
  if (!fs::is_directory(exe, ec) || _carpeta_del_sistema(exe)) return false;
  return carpeta_escribible(exe);
}

std::vector<fs::path> directorios_personales() {
  const fs::path exe = directorio_ejecutable();
  // A writable executable directory is the only personal folder; otherwise the user folder comes
  // first and the executable directory second.
  if (directorio_ejecutable_escribible()) return {exe};
  const fs::path usuario = directorio_usuario();
  if (usuario.empty()) return {exe};
  return {usuario, exe};
}

std::vector<fs::path> rutas_personales(const fs::path& ruta_relativa) {
  std::vector<fs::path> directorios = directorios_personales();
  // The resource directory is always the last candidate.
  directorios.push_back(directorio_recursos());
  std::vector<fs::path> rutas;
  for (const fs::path& directorio : directorios) {
    const fs::path candidata = _absoluta(directorio / ruta_relativa);
    bool repetida = false;
    for (const auto& anterior : rutas) {
      std::error_code ec;
      // Textual equality catches repeats of files that do not exist yet, since equivalent is true
      // only when both exist; for example, an executable directory that is also the resource
      // directory gives one entry.
      if (anterior == candidata || fs::equivalent(anterior, candidata, ec)) repetida = true;
    }
    if (!repetida) rutas.push_back(candidata);
  }
  return rutas;
}

std::string leer_texto_referencia(const fs::path& ruta) {
  std::error_code ec;
  // When the size is known the limit is checked before reading; if file_size fails, the reading
  // loop enforces it.
  const uintmax_t tamano = fs::file_size(ruta, ec);
  if (!ec && tamano > TAMANO_MAXIMO_REFERENCIA)
    throw ErrorZema(fmt::format("El archivo {} mide {} MB; un archivo de referencia admite como máximo {} MB.",
                                ruta.string(), (tamano + (1 << 20) - 1) >> 20, TAMANO_MAXIMO_REFERENCIA >> 20));
  std::ifstream entrada(ruta, std::ios::binary);
  if (!entrada) throw ErrorZema("No se pudo leer el archivo " + ruta.string() + ".");
  std::string contenido;
  char trozo[1 << 16];
  // The last short read makes read() false, but its gcount bytes are still appended before the
  // loop ends.
  while (entrada.read(trozo, sizeof trozo) || entrada.gcount() > 0) {
    contenido.append(trozo, static_cast<size_t>(entrada.gcount()));
    // The limit is checked again while reading, for files whose size was unknown or that grew.
    if (contenido.size() > TAMANO_MAXIMO_REFERENCIA)
      throw ErrorZema(fmt::format("El archivo {} supera los {} MB que admite un archivo de referencia.",
                                  ruta.string(), TAMANO_MAXIMO_REFERENCIA >> 20));
  }
  // fail() is set by the final short read at end of file, so only bad() means a read error.
  if (entrada.bad()) throw ErrorZema("No se pudo leer el archivo " + ruta.string() + ".");
  // A leading UTF-8 byte order mark is dropped so the parser starts at the document's first
  // character.
  if (contenido.rfind("\xEF\xBB\xBF", 0) == 0) contenido.erase(0, 3);
  return contenido;
}

namespace {

using nlohmann::ordered_json;

// Line and column (both from 1, the column in characters) of the byte `indice`.
std::pair<size_t, size_t> _linea_columna(std::string_view texto, size_t indice) {
  indice = std::min(indice, texto.size());
  size_t linea = 1, inicio_linea = 0;
  for (size_t i = 0; i < indice; ++i)
    if (texto[i] == '\n') {
      ++linea;
      inicio_linea = i + 1;
    }
  size_t columna = 1;
  for (size_t i = inicio_linea; i < indice; ++i)
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) ++columna;
  return {linea, columna};
}

// Spanish description of a fault the JSON parser reports (its own text is English).
std::string _descripcion(std::string_view mensaje, std::string_view texto) {
  static const struct {
    std::string_view clave;
    std::string_view descripcion;
  } TRADUCCIONES[] = {
      {"missing closing quote", "falta la comilla que cierra un texto"},
      {"must be followed by 4 hex digits", "una secuencia \\u debe llevar cuatro cifras hexadecimales"},
      {"surrogate", "una secuencia \\u deja incompleto un par sustituto UTF-16"},
      {"forbidden character after backslash", "carácter no admitido después de una barra invertida"},
      {"control character", "un texto contiene un carácter de control sin escapar"},
      {"ill-formed UTF-8", "el texto contiene bytes que no son UTF-8 válido"},
      {"invalid BOM", "marca de orden de bytes no válida"},
      {"number overflow", "número demasiado grande"},
      {"invalid number", "número mal escrito"},
      // Checked in this order: the parser's text may hold several of these.
      {"unexpected end of input", "el archivo termina antes de completar el documento"},
      {"expected end of input", "hay contenido después del final del documento"},
      {"parsing object key", "se esperaba el nombre de una clave entre comillas"},
      {"invalid literal",
       "valor no reconocido (se esperaba un texto entre comillas, un número, true, false, null, una lista o un "
       "objeto)"},
      {"expected ':'", "falta ':' entre una clave y su valor"},
      {"parsing object", "falta una coma o la llave '}' que cierra un objeto"},
      {"parsing array", "falta una coma o el corchete ']' que cierra una lista"},
      {"parsing value",
       "se esperaba un valor (un texto entre comillas, un número, true, false, null, una lista o un objeto)"},
  };
  // Text that is empty or only whitespace is described as an empty document, whatever the parser
  // said.
  if (texto.find_first_not_of(" \t\r\n") == std::string_view::npos) return "el documento está vacío";
  // The first match wins, which is why "unexpected end of input" must come before "expected end of
  // input", a substring of it.
  for (const auto& t : TRADUCCIONES)
    if (mensaje.find(t.clave) != std::string_view::npos) return std::string(t.descripcion);
  return "sintaxis JSON no válida";
}

// Receives the parser's events into a document and keeps where and why it failed.
class ReceptorJson {
public:
  using number_integer_t = ordered_json::number_integer_t;
  using number_unsigned_t = ordered_json::number_unsigned_t;
  using number_float_t = ordered_json::number_float_t;
  using string_t = ordered_json::string_t;
  using binary_t = ordered_json::binary_t;

  // The DOM builder is created without exceptions, so faults arrive through parse_error instead of
  // being thrown.
  explicit ReceptorJson(ordered_json& documento) : dom_(documento, false) {}
  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& t) { return dom_.number_float(v, t); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return dom_.start_object(n); }
  bool key(string_t& v) { return dom_.key(v); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }
  // Returning false stops the parse, which makes sax_parse return false to
  // parsear_json_referencia.
  bool parse_error(std::size_t posicion, const std::string&, const nlohmann::detail::exception& e) {
    posicion_ = posicion;
    mensaje_ = e.what();
    return false;
  }

  size_t posicion() const { return posicion_; }
  const std::string& mensaje() const { return mensaje_; }

private:
  nlohmann::detail::json_sax_dom_parser<ordered_json> dom_;
  size_t posicion_ = 0;
  std::string mensaje_;
};

// Index of the bracket that opens a list or object deeper than the limit, or npos.
size_t _exceso_de_anidamiento(std::string_view texto) {
  size_t profundidad = 0;
  bool en_texto = false;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (en_texto) {
      // The escaped character is skipped, so \" does not end the text.
      if (c == '\\') ++i;
      else if (c == '"') en_texto = false;
    } else if (c == '"') {
      en_texto = true;
    } else if (c == '[' || c == '{') {
      // Returns the index of the first opener beyond the limit: with limit N, the (N+1)th nested
      // bracket.
      if (++profundidad > PROFUNDIDAD_MAXIMA_JSON) return i;
    } else if ((c == ']' || c == '}') && profundidad > 0) {
      // Closers at depth 0 are ignored here; the parser reports them itself.
      --profundidad;
    }
  }
  return std::string_view::npos;
}

}  // namespace

ordered_json parsear_json_referencia(std::string_view texto, const std::string& encabezado) {
  auto fallar = [&](size_t indice, const std::string& descripcion) {
    const auto [linea, columna] = _linea_columna(texto, indice);
    return ErrorZema(fmt::format("{} (línea {}, columna {}): {}.", encabezado, linea, columna, descripcion));
  };
  // Depth is checked before the parser runs, and the fault is located at the opening bracket that
  // crossed the limit.
  if (const size_t i = _exceso_de_anidamiento(texto); i != std::string_view::npos)
    throw fallar(i, fmt::format("anida más de {} niveles de listas u objetos", PROFUNDIDAD_MAXIMA_JSON));
  ordered_json documento;
  ReceptorJson receptor(documento);
  if (!ordered_json::sax_parse(texto.data(), texto.data() + texto.size(), &receptor)) {
    // The parser counts from 1 the last character it read: the failing one, or
    // the end of the token that was not expected.
    const size_t indice = receptor.posicion() > 0 ? receptor.posicion() - 1 : 0;
    throw fallar(indice, _descripcion(receptor.mensaje(), texto));
  }
  return documento;
}

ordered_json leer_json_referencia(const fs::path& ruta) {
  return parsear_json_referencia(leer_texto_referencia(ruta), "El archivo " + ruta.string() + " no es un JSON válido");
}

std::string texto_json(const nlohmann::ordered_json& valor) {
  // Strings come back without quotes, null as empty and anything else in compact JSON form, so 7
  // gives "7".
  if (valor.is_string()) return valor.get<std::string>();
  if (valor.is_null()) return {};
  return valor.dump();
}

std::vector<ReglaCatalogo> leer_reglas_catalogo(const nlohmann::ordered_json& documento,
                                                std::string_view nombre_catalogo) {
  if (!documento.is_object())
    throw ErrorZema(fmt::format("ValidadorZEMA/{} debe contener un objeto JSON.", nombre_catalogo));
  std::vector<ReglaCatalogo> reglas;
  auto lista = documento.find("reglas");
  // A missing or null "reglas" means a catalogue with no rules.
  if (lista == documento.end() || lista->is_null()) return reglas;
  if (!lista->is_array())
    throw ErrorZema(fmt::format("La clave reglas de ValidadorZEMA/{} debe ser una lista.", nombre_catalogo));
  size_t posicion = 0;
  for (const auto& entrada : *lista) {
    // Rules are numbered from 1 in error messages.
    ++posicion;
    if (!entrada.is_object())
      throw ErrorZema(fmt::format("La regla {} de ValidadorZEMA/{} no es un objeto JSON.", posicion, nombre_catalogo));
    auto campo = [&](const char* clave) {
      auto it = entrada.find(clave);
      if (it == entrada.end())
        throw ErrorZema(
            fmt::format("La regla {} de ValidadorZEMA/{} no tiene el campo {}.", posicion, nombre_catalogo, clave));
      // Only an absent key is an error; a present null reads as empty text.
      return texto_json(*it);
    };
    // Fields are read in the order codigo, archivo, descripcion, so a rule missing several of them
    // reports the first of those.
    std::string codigo = campo("codigo");
    std::string archivo = campo("archivo");
    reglas.push_back(ReglaCatalogo{std::move(codigo), std::move(archivo), campo("descripcion")});
  }
  return reglas;
}

}  // namespace zema
