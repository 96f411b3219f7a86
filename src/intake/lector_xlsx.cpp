#include "intake/lector_xlsx.h"

#include <expat.h>
#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/control.h"
#include "nucleo/archivo_regular.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "plataforma/memoria.h"

namespace zema {
namespace {

// Limits that keep a hostile or broken workbook from exhausting the machine.
constexpr uint64_t MAXIMO_BYTES_PARTE = uint64_t{4} << 30;  // inflated bytes of one part
constexpr uint64_t MAXIMO_CELDAS = 100'000'000;               // rows x columns of the grid
constexpr uint64_t MAXIMO_FILAS = 1'048'576;
constexpr uint64_t MAXIMO_COLUMNAS = 16'384;                  // column XFD
constexpr size_t PROFUNDIDAD_MAXIMA = 256;                    // elements open one inside another
constexpr size_t TROZO = 64 * 1024;

// A reason why the workbook cannot be read; leer_hoja_xlsx turns it into the
// message that names the file.
struct Fallo {
  std::string motivo;
};

[[noreturn]] void _fallar(std::string motivo) { throw Fallo{std::move(motivo)}; }

std::string _motivo_zip(int codigo) {
  switch (codigo) {
    case ZIP_ER_NOZIP:
      return "no es un libro xlsx (no tiene formato zip)";
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
    case ZIP_ER_MULTIDISK:
      return "el contenedor zip está dañado o incompleto";
    case ZIP_ER_CRC:
      return "el contenedor zip está dañado, falla la suma de comprobación";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "el contenedor zip tiene datos comprimidos dañados";
    case ZIP_ER_COMPNOTSUPP:
      return "el contenedor zip usa un método de compresión no admitido";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "el contenido del libro está cifrado";
    case ZIP_ER_MEMORY:
      return "memoria insuficiente";
    case ZIP_ER_OPEN:
      return "no se pudo abrir el archivo";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
      return "error de lectura del archivo";
    default:
      return "el contenedor zip no se pudo leer";
  }
}

// ---------------------------------------------------------------------------
// Zip container and streamed XML parts.

class Zip {
public:
  explicit Zip(const std::string& ruta) {
    int error = 0;
    zip_ = zip_open(ruta.c_str(), ZIP_RDONLY, &error);
    if (zip_ == nullptr) {
      if (error == ZIP_ER_NOZIP && _es_contenedor_ole(ruta))
        _fallar("el libro está protegido con contraseña o es un .xls antiguo, no un xlsx");
      _fallar(_motivo_zip(error));
    }
  }
  // A package held in memory; the bytes must outlive the object.
  explicit Zip(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* fuente = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (fuente != nullptr) zip_ = zip_open_from_source(fuente, ZIP_RDONLY, &error);
    const int codigo = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (zip_ == nullptr) {
      if (fuente != nullptr) zip_source_free(fuente);
      if (codigo == ZIP_ER_NOZIP && _es_ole(bytes))
        _fallar("el libro está protegido con contraseña o es un .xls antiguo, no un xlsx");
      _fallar(_motivo_zip(codigo));
    }
  }
  ~Zip() { zip_discard(zip_); }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  // Index of the part named `nombre` (letter case ignored, as OOXML part names are), or -1.
  zip_int64_t buscar(const std::string& nombre) const {
    if (nombre.empty()) return -1;
    zip_int64_t i = zip_name_locate(zip_, nombre.c_str(), ZIP_FL_NOCASE);
    if (i < 0) {
      std::string invertido = nombre;  // some writers store Windows separators
      for (char& c : invertido)
        if (c == '/') c = '\\';
      i = zip_name_locate(zip_, invertido.c_str(), ZIP_FL_NOCASE);
    }
    return i;
  }

  zip_t* get() const { return zip_; }

private:
  // Encrypted xlsx files and old .xls files are OLE compound documents.
  static bool _es_ole(std::string_view inicio) {
    return inicio.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  }
  static bool _es_contenedor_ole(const std::string& ruta) {
    std::ifstream f(std::filesystem::path(ruta), std::ios::binary);
    char firma[8] = {};
    f.read(firma, sizeof firma);
    return _es_ole(std::string_view(firma, static_cast<size_t>(f.gcount())));
  }

  zip_t* zip_ = nullptr;
};

// Receives the events of one XML part. Elements arrive by local name (any
// prefix dropped); each receptor only looks at them inside the context where
// the spreadsheet schema puts them.
class Receptor {
public:
  virtual ~Receptor() = default;
  virtual void inicio(std::string_view nombre, const XML_Char** atributos) = 0;
  virtual void fin(std::string_view nombre) = 0;
  virtual void texto(std::string_view) {}
  // Bytes the receptor holds so far, checked against the memory available.
  virtual uint64_t memoria_usada() const { return 0; }
};

std::string_view _nombre_local(const char* nombre) {
  const std::string_view n(nombre);
  const size_t p = n.rfind(':');
  return p == std::string_view::npos ? n : n.substr(p + 1);
}

bool _termina_en(std::string_view t, std::string_view sufijo) {
  return t.size() >= sufijo.size() && t.substr(t.size() - sufijo.size()) == sufijo;
}

// Value of the attribute named `nombre`, unqualified; with `prefijado`, the
// one with that local name under a prefix (r:id).
const char* _atributo(const XML_Char** atributos, std::string_view nombre, bool prefijado = false) {
  for (size_t i = 0; atributos[i] != nullptr; i += 2) {
    const std::string_view completo(atributos[i]);
    const size_t p = completo.rfind(':');
    if (prefijado ? (p != std::string_view::npos && completo.substr(p + 1) == nombre) : completo == nombre)
      return atributos[i + 1];
  }
  return nullptr;
}

struct EstadoXml {
  Receptor* receptor = nullptr;
  XML_Parser parser = nullptr;
  std::exception_ptr excepcion;
  std::string motivo;
  size_t profundidad = 0;
};

void _detener(EstadoXml& e) { XML_StopParser(e.parser, XML_FALSE); }

// Runs a callback body, keeping any exception away from expat's C frames.
template <typename F>
void _proteger(void* datos, F&& f) {
  auto& e = *static_cast<EstadoXml*>(datos);
  if (e.excepcion || !e.motivo.empty()) return;
  try {
    f(e);
  } catch (...) {
    e.excepcion = std::current_exception();
    _detener(e);
  }
}

// A workbook nests a few elements deep; the parser keeps every open element,
// so a part nested millions deep would take gigabytes: it stops at once.
void XMLCALL _al_iniciar(void* datos, const XML_Char* nombre, const XML_Char** atributos) {
  _proteger(datos, [&](EstadoXml& e) {
    if (++e.profundidad > PROFUNDIDAD_MAXIMA) {
      e.motivo = fmt::format("anida más de {} elementos uno dentro de otro", PROFUNDIDAD_MAXIMA);
      _detener(e);
      return;
    }
    e.receptor->inicio(_nombre_local(nombre), atributos);
  });
}

void XMLCALL _al_terminar(void* datos, const XML_Char* nombre) {
  _proteger(datos, [&](EstadoXml& e) {
    --e.profundidad;
    e.receptor->fin(_nombre_local(nombre));
  });
}

void XMLCALL _al_leer_texto(void* datos, const XML_Char* s, int largo) {
  _proteger(datos, [&](EstadoXml& e) { e.receptor->texto(std::string_view(s, static_cast<size_t>(largo))); });
}

// Document type declarations are refused outright: they are never needed in a
// workbook and are the door to entity-expansion attacks.
void XMLCALL _al_declarar_doctype(void* datos, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& e = *static_cast<EstadoXml*>(datos);
  e.motivo = "declara un DOCTYPE, que no se admite";
  _detener(e);
}

void XMLCALL _al_declarar_entidad(void* datos, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*) {
  auto& e = *static_cast<EstadoXml*>(datos);
  e.motivo = "declara entidades, que no se admiten";
  _detener(e);
}

struct LiberarParser {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
struct CerrarArchivoZip {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Memory the reading may take (measured once per workbook).
struct Presupuesto {
  uint64_t disponible;

  // Stops the reading when holding `bytes` passes the budget; `para` says what for.
  void comprobar(uint64_t bytes, std::string_view para) const {
    if (bytes > disponible)
      _fallar(fmt::format("se necesitan más de {} MB de memoria para {} y el equipo solo tiene {} MB disponibles",
                          bytes >> 20, para, disponible >> 20));
  }
};

// Bytes a growing buffer or vector holds while it moves to a larger block:
// the old block and the new one, twice its size, at once.
uint64_t _al_crecer(uint64_t capacidad_en_bytes) { return capacidad_en_bytes * 3; }

// Inflates the part in chunks and feeds it to expat; never trusts the sizes
// the container declares. Every few megabytes the receptor's memory is checked.
void _leer_parte(const Zip& zip, zip_int64_t indice, const std::string& nombre, Receptor& receptor,
                 const Presupuesto& presupuesto) {
  std::unique_ptr<zip_file_t, CerrarArchivoZip> archivo(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(indice), 0));
  if (!archivo) _fallar(fmt::format("no se pudo abrir la parte {} ({})", nombre, _motivo_zip(zip_error_code_zip(zip_get_error(zip.get())))));
  std::unique_ptr<XML_ParserStruct, LiberarParser> parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  EstadoXml estado;
  estado.receptor = &receptor;
  estado.parser = parser.get();
  XML_SetUserData(parser.get(), &estado);
  XML_SetElementHandler(parser.get(), _al_iniciar, _al_terminar);
  XML_SetCharacterDataHandler(parser.get(), _al_leer_texto);
  XML_SetStartDoctypeDeclHandler(parser.get(), _al_declarar_doctype);
  XML_SetEntityDeclHandler(parser.get(), _al_declarar_entidad);

  uint64_t total = 0, trozos = 0;
  for (;;) {
    void* bufer = XML_GetBuffer(parser.get(), static_cast<int>(TROZO));
    if (bufer == nullptr) throw std::bad_alloc();
    const zip_int64_t leidos = zip_fread(archivo.get(), bufer, TROZO);
    if (leidos < 0)
      _fallar(fmt::format("no se pudo descomprimir la parte {} ({})", nombre,
                          _motivo_zip(zip_error_code_zip(zip_file_get_error(archivo.get())))));
    total += static_cast<uint64_t>(leidos);
    if (total > MAXIMO_BYTES_PARTE) _fallar(fmt::format("la parte {} supera el tamaño máximo admitido de 4 GiB", nombre));
    if (++trozos % 64 == 0 || leidos == 0) presupuesto.comprobar(receptor.memoria_usada(), "leerlo");
    const bool final = leidos == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(leidos), final) != XML_STATUS_OK) {
      if (estado.excepcion) std::rethrow_exception(estado.excepcion);
      if (!estado.motivo.empty()) _fallar(fmt::format("la parte {} {}", nombre, estado.motivo));
      _fallar(fmt::format("la parte {} no es XML válido (línea {}, columna {})", nombre,
                          XML_GetCurrentLineNumber(parser.get()), XML_GetCurrentColumnNumber(parser.get())));
    }
    if (final) break;
  }
}

// ---------------------------------------------------------------------------
// Package structure: relationships, workbook, styles.

struct Relacion {
  std::string id, tipo, destino;
};

// Part name of a relationship target, relative to the folder of its source
// part or absolute from the package root; "." and ".." are resolved.
std::string _resolver_destino(std::string_view carpeta, std::string_view destino) {
  std::string decodificado;
  for (size_t i = 0; i < destino.size(); ++i) {
    int valor = 0;
    if (destino[i] == '%' && i + 2 < destino.size() &&
        std::from_chars(destino.data() + i + 1, destino.data() + i + 3, valor, 16).ptr == destino.data() + i + 3) {
      decodificado.push_back(static_cast<char>(valor));
      i += 2;
    } else {
      decodificado.push_back(destino[i] == '\\' ? '/' : destino[i]);
    }
  }
  std::string completo = !decodificado.empty() && decodificado[0] == '/' ? decodificado : std::string(carpeta) + decodificado;
  std::vector<std::string> segmentos;
  size_t inicio = 0;
  while (inicio <= completo.size()) {
    size_t fin = completo.find('/', inicio);
    if (fin == std::string::npos) fin = completo.size();
    const std::string seg = completo.substr(inicio, fin - inicio);
    if (seg == "..") {
      if (!segmentos.empty()) segmentos.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segmentos.push_back(seg);
    }
    inicio = fin + 1;
  }
  std::string r;
  for (const auto& s : segmentos) {
    if (!r.empty()) r += '/';
    r += s;
  }
  return r;
}

std::string _carpeta(const std::string& parte) {
  const size_t p = parte.rfind('/');
  return p == std::string::npos ? std::string() : parte.substr(0, p + 1);
}

std::string _parte_relaciones(const std::string& parte) {
  const size_t p = parte.rfind('/');
  const std::string nombre = p == std::string::npos ? parte : parte.substr(p + 1);
  return _carpeta(parte) + "_rels/" + nombre + ".rels";
}

class ReceptorRelaciones : public Receptor {
public:
  explicit ReceptorRelaciones(std::string carpeta) : carpeta_(std::move(carpeta)) {}
  void inicio(std::string_view nombre, const XML_Char** a) override {
    if (nombre != "Relationship") return;
    const char* modo = _atributo(a, "TargetMode");
    if (modo != nullptr && std::string_view(modo) == "External") return;
    const char* id = _atributo(a, "Id");
    const char* tipo = _atributo(a, "Type");
    const char* destino = _atributo(a, "Target");
    if (id == nullptr || destino == nullptr) return;
    relaciones.push_back({id, tipo ? tipo : "", _resolver_destino(carpeta_, destino)});
  }
  void fin(std::string_view) override {}
  std::vector<Relacion> relaciones;

private:
  std::string carpeta_;
};

// Relationships of `parte`, empty when the package has none for it.
std::vector<Relacion> _leer_relaciones(const Zip& zip, const std::string& parte, const Presupuesto& presupuesto) {
  const std::string nombre = _parte_relaciones(parte);
  const zip_int64_t i = zip.buscar(nombre);
  if (i < 0) return {};
  ReceptorRelaciones r(_carpeta(parte));
  _leer_parte(zip, i, nombre, r, presupuesto);
  return std::move(r.relaciones);
}

const Relacion* _relacion_de_tipo(const std::vector<Relacion>& rels, std::string_view sufijo) {
  for (const auto& r : rels)
    if (_termina_en(r.tipo, sufijo)) return &r;
  return nullptr;
}

class ReceptorLibro : public Receptor {
public:
  void inicio(std::string_view nombre, const XML_Char** a) override {
    if (nombre == "workbookPr") {
      const char* v = _atributo(a, "date1904");
      fecha1904 = v != nullptr && (std::string_view(v) == "1" || std::string_view(v) == "true");
    } else if (nombre == "sheets") {
      en_hojas_ = true;
    } else if (nombre == "sheet" && en_hojas_) {
      const char* id = _atributo(a, "id", true);
      ids_hojas.emplace_back(id ? id : "");
    }
  }
  void fin(std::string_view nombre) override {
    if (nombre == "sheets") en_hojas_ = false;
  }
  bool en_hojas_ = false;
  bool fecha1904 = false;
  std::vector<std::string> ids_hojas;  // in document order
};

// How a number format shows a number.
enum class Clase : uint8_t { numero, fecha, hora };

// Built-in formats that show dates or times.
Clase _clase_formato_integrado(uint32_t id) {
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) ||
      id == 57 || id == 58)
    return Clase::fecha;
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
    return Clase::hora;
  return Clase::numero;
}

// A custom format shows a date when it holds a date or time token outside
// quoted text, escaped characters and bracketed sections ([Red], [$-409]);
// elapsed-time brackets ([h], [mm], [ss]) count as time.
Clase _clase_formato(std::string_view codigo) {
  bool fecha = false, hora = false, mes = false;
  for (size_t i = 0; i < codigo.size(); ++i) {
    const char c = codigo[i];
    if (c == '"') {
      const size_t cierre = codigo.find('"', i + 1);
      if (cierre == std::string_view::npos) break;
      i = cierre;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const size_t cierre = codigo.find(']', i + 1);
      if (cierre == std::string_view::npos) break;
      const std::string_view dentro = codigo.substr(i + 1, cierre - i - 1);
      if (!dentro.empty() && dentro.find_first_not_of("hHmMsS") == std::string_view::npos) hora = true;
      i = cierre;
    } else {
      switch (c) {
        case 'y': case 'Y': case 'd': case 'D':
          fecha = true;
          break;
        case 'h': case 'H': case 's': case 'S':
          hora = true;
          break;
        case 'm': case 'M':
          mes = true;
          break;
        default:
          break;
      }
    }
  }
  if (fecha) return Clase::fecha;
  if (hora) return Clase::hora;
  return mes ? Clase::fecha : Clase::numero;
}

std::optional<uint64_t> _leer_natural(std::string_view t) {
  uint64_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

class ReceptorEstilos : public Receptor {
public:
  void inicio(std::string_view nombre, const XML_Char** a) override {
    if (nombre == "numFmts") {
      en_formatos_ = true;
    } else if (nombre == "numFmt" && en_formatos_) {
      const char* id = _atributo(a, "numFmtId");
      const char* codigo = _atributo(a, "formatCode");
      const auto n = id ? _leer_natural(id) : std::nullopt;
      if (n && codigo != nullptr) formatos_[*n] = _clase_formato(codigo);
    } else if (nombre == "cellXfs") {
      en_xfs_ = true;
    } else if (nombre == "xf" && en_xfs_) {
      const char* id = _atributo(a, "numFmtId");
      const auto n = id ? _leer_natural(id) : std::nullopt;
      ids_.push_back(n.value_or(0));
    }
  }
  void fin(std::string_view nombre) override {
    if (nombre == "cellXfs") en_xfs_ = false;
    if (nombre == "numFmts") en_formatos_ = false;
  }
  // Class of every cell format, by its position in cellXfs.
  std::vector<Clase> clases() const {
    std::vector<Clase> r;
    r.reserve(ids_.size());
    for (uint64_t id : ids_) {
      const auto f = formatos_.find(id);
      r.push_back(f != formatos_.end() ? f->second : _clase_formato_integrado(static_cast<uint32_t>(std::min<uint64_t>(id, 1000))));
    }
    return r;
  }

private:
  bool en_xfs_ = false, en_formatos_ = false;  // numFmt of differential formats is not a cell format
  std::map<uint64_t, Clase> formatos_;
  std::vector<uint64_t> ids_;
};

// ---------------------------------------------------------------------------
// Cell texts.

void _agregar_utf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes the _xHHHH_ escapes that workbooks use for control characters, in
// place on the tail of `s` from `inicio` (the text only ever shrinks).
void _decodificar_escapes(std::string& s, size_t inicio) {
  if (s.find("_x", inicio) == std::string::npos) return;
  size_t escrito = inicio;
  std::string cp_utf8;
  for (size_t i = inicio; i < s.size();) {
    unsigned valor = 0;
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
        std::from_chars(s.data() + i + 2, s.data() + i + 6, valor, 16).ptr == s.data() + i + 6 &&
        !(valor >= 0xD800 && valor <= 0xDFFF)) {
      cp_utf8.clear();
      _agregar_utf8(cp_utf8, valor);
      for (char c : cp_utf8) s[escrito++] = c;
      i += 7;
    } else {
      s[escrito++] = s[i++];
    }
  }
  s.resize(escrito);
}

std::string_view _recortar_espacios(std::string_view t) {
  const size_t a = t.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  const size_t b = t.find_last_not_of(" \t\r\n");
  return t.substr(a, b - a + 1);
}

std::optional<double> _leer_numero(std::string_view t) {
  t = _recortar_espacios(t);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Whole numbers as their exact digits, other numbers as texto_decimal.
std::string _texto_numero(double v) {
  if (v != std::trunc(v)) return texto_decimal(v);
  if (std::fabs(v) < 9e18) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, static_cast<int64_t>(v));
    return std::string(b, r.ptr);
  }
  return fmt::format("{:.0f}", v);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t _dias_desde_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void _civil_desde_dias(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// Text of a date serial rounded to the second, or nothing when the serial is
// outside the dates a workbook can show (negative, or past year 9999). The
// 1900 system counts the fictitious 1900-02-29 as day 60.
std::optional<std::string> _texto_fecha(double serie, bool fecha1904, bool solo_hora) {
  if (!(serie >= 0 && serie < 3'000'000)) return std::nullopt;
  const int64_t segundos_totales = std::llround(serie * 86400.0);
  const int64_t dias = segundos_totales / 86400;
  const int64_t segundos = segundos_totales % 86400;
  char texto[] = "0000-00-00 00:00:00";
  auto dos_cifras = [&](size_t pos, int64_t v) {
    texto[pos] = static_cast<char>('0' + v / 10);
    texto[pos + 1] = static_cast<char>('0' + v % 10);
  };
  dos_cifras(11, segundos / 3600);
  dos_cifras(14, segundos / 60 % 60);
  dos_cifras(17, segundos % 60);
  if (solo_hora && dias == 0) return std::string(texto + 11, 8);
  int64_t base;
  if (fecha1904)
    base = _dias_desde_civil(1904, 1, 1);
  else
    base = dias < 60 ? _dias_desde_civil(1899, 12, 31) : _dias_desde_civil(1899, 12, 30);
  int64_t y;
  unsigned m, d;
  _civil_desde_dias(base + dias, y, m, d);
  if (y > 9999) return std::nullopt;
  dos_cifras(0, y / 100);
  dos_cifras(2, y % 100);
  dos_cifras(5, m);
  dos_cifras(8, d);
  return std::string(texto, 19);
}

// ---------------------------------------------------------------------------
// Shared strings and the worksheet, written straight into the table buffer.

struct Trozo {
  uint64_t inicio;
  uint64_t largo;
};

// Appends `t` to the buffer while the text that starts at `inicio` stays
// within the longest cell a table keeps.
void _anexar_limitado(std::string& bufer, size_t inicio, std::string_view t) {
  const size_t usado = bufer.size() - inicio;
  if (usado >= LARGO_MAXIMO_CELDA) return;
  bufer.append(t.substr(0, std::min(t.size(), LARGO_MAXIMO_CELDA - usado)));
}

// Reads every <si> (plain or rich text, phonetic runs skipped) into the buffer.
class ReceptorCadenas : public Receptor {
public:
  ReceptorCadenas(std::string& bufer, std::vector<Trozo>& cadenas, const Presupuesto& presupuesto)
      : bufer_(bufer), cadenas_(cadenas), presupuesto_(presupuesto) {}
  void inicio(std::string_view nombre, const XML_Char**) override {
    if (nombre == "si") {
      en_si_ = true;
      inicio_ = bufer_.size();
    } else if (nombre == "rPh") {
      ++fonetica_;
    } else if (nombre == "t") {
      en_t_ = true;
    }
  }
  void fin(std::string_view nombre) override {
    if (nombre == "si") {
      _decodificar_escapes(bufer_, inicio_);
      // Millions of empty strings take a few bytes each in the part, 16 each here.
      if (cadenas_.size() == cadenas_.capacity())
        presupuesto_.comprobar(bufer_.capacity() + _al_crecer(cadenas_.capacity() * sizeof(Trozo)),
                               fmt::format("guardar más de {} cadenas compartidas", cadenas_.size()));
      cadenas_.push_back({inicio_, bufer_.size() - inicio_});
      en_si_ = false;
    } else if (nombre == "rPh") {
      if (fonetica_ > 0) --fonetica_;
    } else if (nombre == "t") {
      en_t_ = false;
    }
  }
  void texto(std::string_view t) override {
    if (!(en_si_ && en_t_ && fonetica_ == 0)) return;
    if (bufer_.size() + t.size() > bufer_.capacity())
      presupuesto_.comprobar(_al_crecer(bufer_.capacity()) + cadenas_.capacity() * sizeof(Trozo),
                             "guardar el texto de las cadenas compartidas");
    _anexar_limitado(bufer_, inicio_, t);
  }
  uint64_t memoria_usada() const override { return bufer_.capacity() + cadenas_.capacity() * sizeof(Trozo); }

private:
  std::string& bufer_;
  std::vector<Trozo>& cadenas_;
  const Presupuesto& presupuesto_;
  bool en_si_ = false, en_t_ = false;
  int fonetica_ = 0;
  size_t inicio_ = 0;
};

enum class Tipo : uint8_t { numero, compartida, en_linea, formula_texto, booleano, error, fecha_iso };

Tipo _tipo_celda(const char* t) {
  if (t == nullptr) return Tipo::numero;
  const std::string_view v(t);
  if (v == "s") return Tipo::compartida;
  if (v == "inlineStr") return Tipo::en_linea;
  if (v == "str") return Tipo::formula_texto;
  if (v == "b") return Tipo::booleano;
  if (v == "e") return Tipo::error;
  if (v == "d") return Tipo::fecha_iso;
  return Tipo::numero;
}

// Column (0-based) of a reference such as "AB12", or nothing when the letters
// are missing; columns past XFD fail.
std::optional<uint64_t> _columna_de_referencia(std::string_view ref) {
  uint64_t col = 0;
  size_t i = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    col = col * 26 + static_cast<uint64_t>((ref[i] | 0x20) - 'a' + 1);
    if (col > MAXIMO_COLUMNAS) _fallar(fmt::format("la referencia de celda {} está fuera de la hoja (más allá de XFD)", ref));
    ++i;
  }
  if (i == 0) return std::nullopt;
  return col - 1;
}

// Letters of a column (0-based): 0 is A, 16383 is XFD.
std::string _letras_columna(uint64_t columna) {
  std::string letras;
  for (uint64_t c = columna + 1; c > 0; c = (c - 1) / 26) letras.insert(letras.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letras;
}

class ReceptorHoja : public Receptor {
public:
  ReceptorHoja(Tabla& tabla, const std::vector<Trozo>& cadenas, const std::vector<Clase>& clases, bool fecha1904,
               const Presupuesto& presupuesto)
      : tabla_(tabla),
        bufer_(Tabla::Llenado(tabla).buffer()),
        cadenas_(cadenas),
        clases_(clases),
        fecha1904_(fecha1904),
        presupuesto_(presupuesto) {}

  void inicio(std::string_view nombre, const XML_Char** a) override {
    if (nombre == "sheetData") {
      en_datos_ = true;
    } else if (!en_datos_) {
      return;
    } else if (nombre == "row") {
      const char* r = _atributo(a, "r");
      if (r != nullptr) {
        const auto n = _leer_natural(r);
        if (!n || *n == 0 || *n > MAXIMO_FILAS)
          _fallar(fmt::format("el número de fila {} está fuera de la hoja (1 a 1048576)", r));
        fila_ = *n - 1;
      } else {
        fila_ = fila_siguiente_;
      }
      if (fila_ >= MAXIMO_FILAS) _fallar("la hoja tiene más de 1048576 filas");
      comprobar_cada(fila_);
      refs_.clear();
      columna_siguiente_ = 0;
    } else if (nombre == "c") {
      const char *r = nullptr, *t = nullptr, *s = nullptr;
      for (size_t i = 0; a[i] != nullptr; i += 2) {
        if (a[i][0] == '\0' || a[i][1] != '\0') continue;  // only the one-letter unqualified names
        if (a[i][0] == 'r') r = a[i + 1];
        else if (a[i][0] == 't') t = a[i + 1];
        else if (a[i][0] == 's') s = a[i + 1];
      }
      const auto col = r ? _columna_de_referencia(r) : std::nullopt;
      if (r != nullptr && !col) _fallar(fmt::format("la referencia de celda {} no es válida", r));
      columna_ = col.value_or(columna_siguiente_);
      if (columna_ >= MAXIMO_COLUMNAS) _fallar("la hoja tiene más de 16384 columnas (más allá de XFD)");
      columna_siguiente_ = columna_ + 1;
      tipo_ = _tipo_celda(t);
      const auto estilo = s ? _leer_natural(s) : std::nullopt;
      clase_ = estilo && *estilo < clases_.size() ? clases_[*estilo] : Clase::numero;
      en_celda_ = true;
      inicio_ = bufer_.size();
    } else if (!en_celda_) {
      return;
    } else if (nombre == "v") {
      en_v_ = true;
    } else if (nombre == "is") {
      en_is_ = true;
    } else if (nombre == "t") {
      en_t_ = true;
    } else if (nombre == "rPh") {
      ++fonetica_;
    }
  }

  void fin(std::string_view nombre) override {
    if (nombre == "sheetData") {
      en_datos_ = false;
    } else if (nombre == "row" && en_datos_) {
      _emitir_fila();
      fila_siguiente_ = fila_ + 1;
    } else if (nombre == "c" && en_celda_) {
      _cerrar_celda();
      en_celda_ = en_v_ = en_is_ = en_t_ = false;
      fonetica_ = 0;
    } else if (nombre == "v") {
      en_v_ = false;
    } else if (nombre == "is") {
      en_is_ = false;
    } else if (nombre == "t") {
      en_t_ = false;
    } else if (nombre == "rPh") {
      if (fonetica_ > 0) --fonetica_;
    }
  }

  void texto(std::string_view t) override {
    if (!en_celda_ || !(en_v_ || (en_is_ && en_t_ && fonetica_ == 0))) return;
    if (bufer_.size() + t.size() > bufer_.capacity())
      presupuesto_.comprobar(_al_crecer(bufer_.capacity()) + _celdas(), "guardar el texto de las celdas");
    _anexar_limitado(bufer_, inicio_, t);
  }

  uint64_t memoria_usada() const override { return bufer_.capacity() + _celdas(); }

  // Puts rows that came out of order in sheet order, a row met twice taking
  // the later non-empty value of each cell.
  void ordenar_filas() {
    if (!desordenada_) return;
    std::vector<size_t> orden(filas_hoja_.size());
    for (size_t i = 0; i < orden.size(); ++i) orden[i] = i;
    std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) { return filas_hoja_[a] < filas_hoja_[b]; });
    Tabla ordenada(tabla_.columnas());
    const char* base = bufer_.data();
    std::vector<std::pair<size_t, size_t>> refs(tabla_.num_columnas());
    for (size_t i = 0; i < orden.size();) {
      std::fill(refs.begin(), refs.end(), std::pair<size_t, size_t>{0, 0});
      const uint32_t fila = filas_hoja_[orden[i]];
      for (; i < orden.size() && filas_hoja_[orden[i]] == fila; ++i)
        for (size_t c = 0; c < refs.size(); ++c) {
          const std::string_view v = tabla_.celda(orden[i], c);
          if (!v.empty()) refs[c] = {static_cast<size_t>(v.data() - base), v.size()};
        }
      Tabla::Llenado(ordenada).agregar_fila_refs(refs);
    }
    Tabla::Llenado(ordenada).buffer() = std::move(bufer_);
    tabla_ = std::move(ordenada);
  }

private:
  // Bytes of the rows read so far: their cells, where each begins, its sheet row.
  uint64_t _celdas() const {
    return uint64_t{tabla_.num_filas()} * (tabla_.num_columnas() * 5 + 8 + sizeof(uint32_t));
  }

  void _reemplazar(std::string_view nuevo) {
    bufer_.resize(inicio_);
    bufer_.append(nuevo);
  }

  // Turns the raw text of the cell (at the end of the buffer) into its shown
  // text and records it in the row.
  void _cerrar_celda() {
    size_t inicio = inicio_;
    const std::string_view crudo(bufer_.data() + inicio_, bufer_.size() - inicio_);
    switch (tipo_) {
      case Tipo::compartida: {
        const auto i = _leer_natural(_recortar_espacios(crudo));
        bufer_.resize(inicio_);
        if (!i) return;
        if (*i >= cadenas_.size())
          _fallar(fmt::format("una celda usa la cadena compartida {}, que no existe", *i));
        inicio = cadenas_[*i].inicio;
        _guardar(inicio, cadenas_[*i].largo);
        return;
      }
      case Tipo::en_linea:
      case Tipo::formula_texto:
        _decodificar_escapes(bufer_, inicio_);
        break;
      case Tipo::error:
        break;  // the error text itself, such as #N/A
      case Tipo::booleano: {
        const std::string_view v = _recortar_espacios(crudo);
        if (v == "1" || v == "true") _reemplazar("True");
        else if (v == "0" || v == "false") _reemplazar("False");
        break;
      }
      case Tipo::fecha_iso: {
        std::string v(_recortar_espacios(crudo));
        if (v.size() > 10 && v[10] == 'T') v[10] = ' ';
        if (v.size() == 10) v += " 00:00:00";
        if (v.size() > 19) v.resize(19);  // fractions of a second and zones are not shown
        _reemplazar(v);
        break;
      }
      case Tipo::numero: {
        const auto n = _leer_numero(crudo);
        if (!n) break;  // not a number: keep the stored text
        std::optional<std::string> fecha;
        if (clase_ != Clase::numero) fecha = _texto_fecha(*n, fecha1904_, clase_ == Clase::hora);
        _reemplazar(fecha ? *fecha : _texto_numero(*n));
        break;
      }
    }
    _guardar(inicio, bufer_.size() - inicio);
  }

  void _guardar(size_t inicio, size_t largo) {
    if (largo == 0) return;  // an empty cell does not extend the grid
    if (refs_.size() <= columna_) refs_.resize(columna_ + 1, {0, 0});
    refs_[columna_] = {inicio, largo};
  }

  // Adds a row that holds a value to the table. A row without any value is
  // no record (as a blank line of a text file), so a stray cell far down the
  // sheet costs one row, not the empty rows above it.
  void _emitir_fila() {
    if (refs_.empty()) return;
    const uint64_t columnas = std::max<uint64_t>(tabla_.num_columnas(), refs_.size());
    const uint64_t filas = tabla_.num_filas() + 1;
    if (filas * columnas > MAXIMO_CELDAS)
      _fallar(fmt::format("la hoja es demasiado grande: {} filas con valores por {} columnas superan el máximo de {} "
                          "celdas (la fila {} tiene un valor en la columna {}); borre las celdas sueltas fuera de la "
                          "tabla",
                          filas, columnas, MAXIMO_CELDAS, fila_ + 1, _letras_columna(refs_.size() - 1)));
    // A row that widens the grid grows every row: check the memory first. The
    // rows' vectors move to blocks twice their size as they grow.
    const uint64_t necesaria = filas * (columnas * 5 + 8 + sizeof(uint32_t)) + bufer_.capacity();
    if (filas_hoja_.size() == filas_hoja_.capacity())
      presupuesto_.comprobar(bufer_.capacity() + _al_crecer(_celdas()), fmt::format("guardar más de {} filas", filas - 1));
    if (columnas > tabla_.num_columnas() && necesaria > presupuesto_.disponible)
      _fallar(fmt::format("la fila {} tiene un valor en la columna {} y la hoja necesitaría unos {} MB de memoria; el "
                          "equipo solo tiene {} MB disponibles; borre las celdas sueltas fuera de la tabla",
                          fila_ + 1, _letras_columna(refs_.size() - 1), necesaria >> 20, presupuesto_.disponible >> 20));
    while (tabla_.num_columnas() < refs_.size()) tabla_.agregar_columna("");
    if (!filas_hoja_.empty() && fila_ <= filas_hoja_.back()) desordenada_ = true;
    Tabla::Llenado(tabla_).agregar_fila_refs(refs_);
    filas_hoja_.push_back(static_cast<uint32_t>(fila_));
  }

  Tabla& tabla_;
  std::string& bufer_;
  const std::vector<Trozo>& cadenas_;
  const std::vector<Clase>& clases_;
  const bool fecha1904_;
  const Presupuesto& presupuesto_;

  bool en_datos_ = false, en_celda_ = false, en_v_ = false, en_is_ = false, en_t_ = false;
  int fonetica_ = 0;
  uint64_t fila_ = 0, fila_siguiente_ = 0, columna_ = 0, columna_siguiente_ = 0;
  Tipo tipo_ = Tipo::numero;
  Clase clase_ = Clase::numero;
  size_t inicio_ = 0;
  std::vector<std::pair<size_t, size_t>> refs_;
  std::vector<uint32_t> filas_hoja_;  // sheet row (0-based) of each table row
  bool desordenada_ = false;
};

Tabla _leer_libro(const Zip& zip) {
  const Presupuesto presupuesto{memoria_disponible()};
  std::string parte_libro = "xl/workbook.xml";
  const std::vector<Relacion> rels_paquete = _leer_relaciones(zip, "", presupuesto);
  if (const auto* r = _relacion_de_tipo(rels_paquete, "/officeDocument")) parte_libro = r->destino;
  const zip_int64_t indice_libro = zip.buscar(parte_libro);
  if (indice_libro < 0) _fallar(fmt::format("no contiene el libro de trabajo ({})", parte_libro));
  ReceptorLibro libro;
  _leer_parte(zip, indice_libro, parte_libro, libro, presupuesto);
  const std::vector<Relacion> rels = _leer_relaciones(zip, parte_libro, presupuesto);

  // The first sheet in the workbook's order that is a worksheet (chart sheets are skipped).
  std::string parte_hoja;
  for (const auto& id : libro.ids_hojas) {
    for (const auto& r : rels) {
      if (r.id != id) continue;
      if (_termina_en(r.tipo, "/worksheet") || (r.tipo.empty() && parte_hoja.empty())) parte_hoja = r.destino;
      break;
    }
    if (!parte_hoja.empty()) break;
  }
  if (libro.ids_hojas.empty()) _fallar("el libro no tiene hojas");
  if (parte_hoja.empty()) _fallar("el libro no tiene ninguna hoja de cálculo");
  const zip_int64_t indice_hoja = zip.buscar(parte_hoja);
  if (indice_hoja < 0) _fallar(fmt::format("falta la parte de la primera hoja ({})", parte_hoja));

  auto parte_de = [&](std::string_view tipo, const char* defecto) {
    const auto* r = _relacion_de_tipo(rels, tipo);
    return r ? r->destino : std::string(defecto);
  };

  Tabla tabla{std::vector<std::string>{}};
  std::vector<Trozo> cadenas;
  const std::string parte_cadenas = parte_de("/sharedStrings", "xl/sharedStrings.xml");
  if (const zip_int64_t i = zip.buscar(parte_cadenas); i >= 0) {
    ReceptorCadenas receptor(Tabla::Llenado(tabla).buffer(), cadenas, presupuesto);
    _leer_parte(zip, i, parte_cadenas, receptor, presupuesto);
  }
  std::vector<Clase> clases;
  const std::string parte_estilos = parte_de("/styles", "xl/styles.xml");
  if (const zip_int64_t i = zip.buscar(parte_estilos); i >= 0) {
    ReceptorEstilos receptor;
    _leer_parte(zip, i, parte_estilos, receptor, presupuesto);
    clases = receptor.clases();
  }

  ReceptorHoja hoja(tabla, cadenas, clases, libro.fecha1904, presupuesto);
  _leer_parte(zip, indice_hoja, parte_hoja, hoja, presupuesto);
  hoja.ordenar_filas();
  return tabla;
}

std::string _mensaje(const std::string& ruta, const std::string& motivo) {
  return fmt::format("No se pudo leer el archivo xlsx {}: {}.", ruta, motivo);
}

// Runs a reading, turning its failures into the message that names the workbook.
template <typename F>
Tabla _con_mensaje(const std::string& nombre, F&& leer) {
  try {
    return leer();
  } catch (const Fallo& f) {
    throw ErrorZema(_mensaje(nombre, f.motivo));
  } catch (const std::bad_alloc&) {
    throw ErrorZema(_mensaje(nombre, "memoria insuficiente"));
  } catch (const std::length_error&) {
    throw ErrorZema(_mensaje(nombre, "memoria insuficiente"));
  }
}


}  // namespace

Tabla leer_hoja_xlsx(const std::string& ruta) {
  if (const auto motivo = motivo_no_regular(ruta)) throw ErrorZema(_mensaje(ruta, *motivo));
  return _con_mensaje(ruta, [&] {
    const Zip zip(ruta);
    return _leer_libro(zip);
  });
}

Tabla leer_hoja_xlsx_bytes(std::string_view bytes, const std::string& nombre) {
  return _con_mensaje(nombre, [&] {
    const Zip zip(bytes);
    return _leer_libro(zip);
  });
}

}  // namespace zema
