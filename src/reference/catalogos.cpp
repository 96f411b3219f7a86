/*
 * Reads catalogue codes and labels from catalogos.json, and municipality and activity codes from
 * the manual in PDF. Every JSON loader goes through _recorrer_catalogos. It locates the file,
 * keeps only submissions whose "tipo_envio" is the string "01", and hands each named catalogue's
 * items to a callback that builds sets or label maps. The manual's text is split into lines by
 * _agregar_lineas, using pdftotext or else Poppler. extraer_codigos_manual then bounds the
 * municipality and activity blocks by headings, and _agregar_codigos pulls eight-digit codes from
 * them.
 */
#include "reference/catalogos.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>
#ifdef ZEMA_CON_POPPLER
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#endif

#include "nucleo/conversiones.h"
#include "nucleo/archivo_regular.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "plataforma/archivos.h"
#include "plataforma/proceso.h"
#include "reference/recursos.h"

namespace zema {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

constexpr const char* MUNICIPIO = "id_municipio";
constexpr const char* ACTIVIDAD = "id_actividad_economica";

// A code or description as text, normalised like a report cell.
std::string _texto(const ordered_json& valor) {
  // Integers go through limpiar_texto and unsigned numbers through std::to_string. Other kinds
  // such as booleans, arrays or objects are dumped compactly, with invalid UTF-8 replaced, so a
  // cell never throws here.
  switch (valor.type()) {
    case ordered_json::value_t::null: return "";
    case ordered_json::value_t::string: return std::string(limpiar_texto(valor.get_ref<const std::string&>()));
    case ordered_json::value_t::number_integer: return limpiar_texto(valor.get<int64_t>());
    case ordered_json::value_t::number_unsigned: return std::to_string(valor.get<uint64_t>());
    case ordered_json::value_t::number_float: return limpiar_texto(valor.get<double>());
    default: return std::string(limpiar_texto(valor.dump(-1, ' ', false, ordered_json::error_handler_t::replace)));
  }
}

// A missing member yields an empty string, the same as a null one, so callers test only for
// emptiness.
std::string _miembro_texto(const ordered_json& objeto, const char* clave) {
  const auto v = objeto.find(clave);
  return v == objeto.end() ? std::string() : _texto(*v);
}

// Left-pads a code with zeros to eight characters.
std::string _rellenar(std::string codigo) {
  // Counts characters rather than bytes, so a multi-byte code is padded by its visible length. For
  // example "5001" becomes "00005001", while codes of eight or more characters are returned
  // unchanged.
  const size_t largo = contar_caracteres(codigo);
  if (largo < 8) codigo.insert(0, 8 - largo, '0');
  return codigo;
}

[[noreturn]] void _forma_invalida(const fs::path& ruta, const std::string& detalle) {
  throw ErrorZema("El archivo " + ruta.string() + " no tiene la forma esperada: " + detalle + ".");
}

// The list under `clave` (empty when missing); anything other than a list of objects is an error.
const ordered_json& _lista_objetos(const ordered_json& objeto, const char* clave, const fs::path& ruta) {
  // A missing or null member returns a reference to this static empty list, so the returned
  // reference stays valid in both cases.
  static const ordered_json vacia = ordered_json::array();
  const auto v = objeto.find(clave);
  if (v == objeto.end() || v->is_null()) return vacia;
  if (!v->is_array()) _forma_invalida(ruta, std::string("\"") + clave + "\" debe ser una lista");
  for (const auto& elemento : *v)
    if (!elemento.is_object())
      _forma_invalida(ruta, std::string("cada elemento de \"") + clave + "\" debe ser un objeto");
  return *v;
}

// Calls `visitar(nombre, items)` for every named catalogue of the portfolio submission, in order.
// Returns false when the file does not exist.
bool _recorrer_catalogos(const std::function<void(const std::string&, const ordered_json&)>& visitar) {
  const fs::path ruta = ruta_catalogos();
  if (ruta.empty()) return false;
  // Items handed to visitar refer into this local document, so they are valid only during the
  // callback.
  const ordered_json documento = leer_json_referencia(ruta);
  if (!documento.is_object()) _forma_invalida(ruta, "debe contener un objeto JSON");
  for (const auto& envio : _lista_objetos(documento, "catalogos_envios", ruta)) {
    const auto tipo = envio.find("tipo_envio");
    // Submissions with a missing, non-string or different tipo_envio are skipped silently rather
    // than treated as malformed.
    if (tipo == envio.end() || !tipo->is_string() || tipo->get_ref<const std::string&>() != "01") continue;
    for (const auto& catalogo : _lista_objetos(envio, "catalogos", ruta)) {
      const std::string nombre = nombre_canonico(_miembro_texto(catalogo, "catalogo"));
      // Catalogues whose name normalises to empty are skipped, and their items are never checked.
      if (nombre.empty()) continue;
      visitar(nombre, _lista_objetos(catalogo, "items", ruta));
    }
  }
  return true;
}

std::set<std::string> _municipios_por_nivel(const char* nivel_buscado) {
  std::set<std::string> codigos;
  _recorrer_catalogos([&](const std::string& nombre, const ordered_json& items) {
    if (nombre != MUNICIPIO) return;
    for (const auto& item : items) {
      const auto nivel = item.find("nivel");
      if (nivel == item.end() || !nivel->is_string()) continue;
      // The level is trimmed and lowercased before comparison, so " Municipio " matches
      // "municipio". Items without a string level are ignored.
      if (a_minusculas(recortar(nivel->get_ref<const std::string&>())) != nivel_buscado) continue;
      std::string codigo = _miembro_texto(item, "identificador");
      if (!codigo.empty()) codigos.insert(_rellenar(std::move(codigo)));
    }
  });
  return codigos;
}

// ---- Manual in PDF ----

// Splits text into lines at every line break (\n, \r, \r\n, \v, \f, \x1c-\x1e, U+0085,
// U+2028, U+2029); a final break does not start an empty line.
void _agregar_lineas(std::string_view texto, std::vector<std::string>& lineas) {
  size_t inicio = 0;
  size_t i = 0;
  while (i < texto.size()) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    size_t largo = 0;
    // A \r followed by \n is consumed as one break, so "a\r\nb" gives two lines, not three.
    if (c == '\r') largo = (i + 1 < texto.size() && texto[i + 1] == '\n') ? 2 : 1;
    else if (c == '\n' || c == '\v' || c == '\f' || (c >= 0x1c && c <= 0x1e)) largo = 1;
    else if (c == 0xC2 && i + 1 < texto.size() && static_cast<unsigned char>(texto[i + 1]) == 0x85) largo = 2;
    else if (c == 0xE2 && i + 2 < texto.size() && static_cast<unsigned char>(texto[i + 1]) == 0x80 &&
             (static_cast<unsigned char>(texto[i + 2]) == 0xA8 || static_cast<unsigned char>(texto[i + 2]) == 0xA9))
      largo = 3;
    if (largo == 0) {
      ++i;
      continue;
    }
    // Consecutive breaks produce empty lines. For example "a\n\nb" gives "a", "" and "b".
    lineas.emplace_back(texto.substr(inicio, i - inicio));
    i += largo;
    inicio = i;
  }
  if (inicio < texto.size()) lineas.emplace_back(texto.substr(inicio));
}

// An empty temporary file with the suffix ".txt", removed when the object goes away.
class ArchivoTemporal {
public:
  // When creation fails the path is empty, and callers test ruta() before using it.
  ArchivoTemporal() : ruta_(crear_temporal_vacio("zema_manual_", ".txt")) {}
  ~ArchivoTemporal() {
    if (ruta_.empty()) return;
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing. A failed removal leaves the file
    // behind.
    fs::remove(ruta_, ec);
  }
  // Copying is deleted so that two objects never remove the same file.
  ArchivoTemporal(const ArchivoTemporal&) = delete;
  ArchivoTemporal& operator=(const ArchivoTemporal&) = delete;
  const fs::path& ruta() const { return ruta_; }

private:
  fs::path ruta_;
};

std::optional<std::vector<std::string>> _lineas_pdftotext(const fs::path& manual) {
  ArchivoTemporal temporal;
  if (temporal.ruta().empty()) return std::nullopt;
  if (!ejecutar_programa({"pdftotext", "-layout", manual.string(), temporal.ruta().string()})) return std::nullopt;
  // Opened in binary so that \r characters reach _agregar_lineas unchanged.
  std::ifstream entrada(temporal.ruta(), std::ios::binary);
  if (!entrada) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
  // Hitting end of file sets eof and fail during the read; only bad() signals a real read error.
  if (entrada.bad()) return std::nullopt;
  std::vector<std::string> lineas;
  _agregar_lineas(limpiar_utf8(bytes), lineas);
  return lineas;
}

#ifdef ZEMA_CON_POPPLER
void _silenciar_poppler(const std::string&, void*) {}

std::optional<std::vector<std::string>> _lineas_poppler(const fs::path& manual) {
  try {
    // Routes Poppler's error messages to a function that discards them.
    poppler::set_debug_error_function(_silenciar_poppler, nullptr);
    std::unique_ptr<poppler::document> documento(poppler::document::load_from_file(manual.string()));
    // A file that fails to load or is locked gives nullopt rather than empty lines.
    if (!documento || documento->is_locked()) return std::nullopt;
    std::vector<std::string> lineas;
    for (int i = 0; i < documento->pages(); ++i) {
      std::unique_ptr<poppler::page> pagina(documento->create_page(i));
      // Pages that cannot be created are skipped, so the text of the other pages is still kept.
      if (!pagina) continue;
      const poppler::byte_array utf8 =
          pagina->text(pagina->page_rect(), poppler::page::physical_layout).to_utf8();
      _agregar_lineas(limpiar_utf8(std::string_view(utf8.data(), utf8.size())), lineas);
    }
    return lineas;
  } catch (...) {
    return std::nullopt;
  }
}
#else
// Without the PDF library (the Windows build) only pdftotext reads the manual.
std::optional<std::vector<std::string>> _lineas_poppler(const fs::path&) { return std::nullopt; }
#endif

// Eight-digit codes that begin a line of the block (after optional white space)
// and are followed by white space; the block's last line has no break after it.
void _agregar_codigos(const std::vector<std::string>& lineas, size_t desde, size_t hasta, std::set<std::string>& codigos) {
  for (size_t n = desde; n < hasta; ++n) {
    const std::string_view linea = lineas[n];
    size_t i = 0;
    // Skips leading characters that es_espacio accepts. siguiente_codigo advances its index
    // argument past what it read, so a copy is passed and i moves only when the character is white
    // space.
    while (i < linea.size()) {
      size_t siguiente = i;
      if (!es_espacio(siguiente_codigo(linea, siguiente))) break;
      i = siguiente;
    }
    size_t digitos = 0;
    while (i + digitos < linea.size() && linea[i + digitos] >= '0' && linea[i + digitos] <= '9') ++digitos;
    // Exactly eight digits are required. "123456789 x" has nine and is skipped; "1234567 x" has
    // seven and is also skipped.
    if (digitos != 8) continue;
    const size_t fin = i + 8;
    bool seguido_de_espacio = false;
    if (fin < linea.size()) {
      size_t p = fin;
      // For example "   12345678  Granada" yields "12345678". "12345678-A" does not, because '-'
      // is not white space.
      seguido_de_espacio = es_espacio(siguiente_codigo(linea, p));
    } else {
      seguido_de_espacio = n + 1 < hasta;  // the line break joining it to the next line of the block
    }
    if (seguido_de_espacio) codigos.emplace(linea.substr(i, 8));
  }
}

}  // namespace

CatalogosManual extraer_codigos_manual(const std::vector<std::string>& lineas) {
  std::vector<std::string> mayusculas;
  mayusculas.reserve(lineas.size());
  // The uppercase copy is used only for finding headings, while codes are read from the original
  // lines; both vectors share indices.
  for (const auto& l : lineas) mayusculas.push_back(a_mayusculas(l));
  auto contiene = [&](size_t i, std::string_view t) { return mayusculas[i].find(t) != std::string::npos; };
  auto primera = [&](size_t desde, std::string_view t) -> std::optional<size_t> {
    for (size_t i = desde; i < mayusculas.size(); ++i)
      if (contiene(i, t)) return i;
    return std::nullopt;
  };

  size_t anexo = 0;
  // Scans backwards so that the last annex heading wins over an earlier table of contents. Without
  // such a line, anexo stays 0 and the search starts at the first line.
  for (size_t i = mayusculas.size(); i-- > 0;)
    if (contiene(i, "CAT") && contiene(i, "GENERALES")) {
      anexo = i;
      break;
    }
  const auto municipios = primera(anexo, "MUNICIPIOS");
  // When no municipality heading exists, the activity search starts from the annex line instead.
  const auto actividades = primera(municipios ? *municipios : anexo, "ACTIVIDADES ECON");

  CatalogosManual resultado;
  // The range is half-open, so the activity heading line belongs only to the activity block. If no
  // activity heading exists, no municipality codes are taken.
  if (municipios && actividades) _agregar_codigos(lineas, *municipios, *actividades, resultado.municipios);
  if (actividades) {
    // The end search starts at the activity heading line itself. Without a "CONTROL DE CAMBIOS"
    // line, the block runs to the last line.
    const size_t fin = primera(*actividades, "CONTROL DE CAMBIOS").value_or(lineas.size());
    _agregar_codigos(lineas, *actividades, fin, resultado.actividades);
  }
  return resultado;
}

fs::path ruta_catalogos() {
  const fs::path recursos = directorio_recursos();
  for (const fs::path& candidata : {recursos / "catalogos.json", recursos / "ValidadorZEMA" / "catalogos.json"}) {
    std::error_code ec;
    // An error while checking counts as absence, and the next candidate is tried.
    if (fs::exists(candidata, ec)) return candidata;
  }
  return {};
}

CatalogosLocales cargar_catalogos_locales() {
  CatalogosLocales catalogos;
  _recorrer_catalogos([&](const std::string& nombre, const ordered_json& items) {
    const bool rellenar = nombre == MUNICIPIO || nombre == ACTIVIDAD;
    std::set<std::string> codigos;
    for (const auto& item : items) {
      std::string codigo = _miembro_texto(item, "identificador");
      if (rellenar) {
        if (!codigo.empty()) codigos.insert(_rellenar(std::move(codigo)));
      } else {
        // Codes of other catalogues are kept as read, including an empty code when an item has no
        // identifier.
        codigos.insert(std::move(codigo));
      }
    }
    catalogos[nombre] = std::move(codigos);
  });
  return catalogos;
}

EtiquetasCatalogos cargar_etiquetas_catalogos_locales() {
  EtiquetasCatalogos etiquetas;
  _recorrer_catalogos([&](const std::string& nombre, const ordered_json& items) {
    auto& mapa = etiquetas[nombre];
    for (const auto& item : items) {
      std::string codigo = _miembro_texto(item, "identificador");
      std::string valor = _miembro_texto(item, "valor");
      // Items missing either a code or a label are skipped. A repeated code keeps the label of its
      // last item.
      if (!codigo.empty() && !valor.empty()) mapa[std::move(codigo)] = std::move(valor);
    }
  });
  return etiquetas;
}

std::set<std::string> cargar_municipios_validos() {
  try {
    // Unlike the department loader, any std::exception here, including malformed JSON, ends as an
    // empty set.
    return _municipios_por_nivel("municipio");
  } catch (const std::exception&) {
    return {};
  }
}

std::set<std::string> cargar_departamentos_validos() { return _municipios_por_nivel("departamento"); }

CatalogosManual extraer_catalogos_desde_pdf(const fs::path& ruta_manual) {
  // Any non-empty reason from motivo_no_regular returns empty sets before any reader is started.
  if (motivo_no_regular(ruta_manual)) return {};  // a pipe or a device would never end
  try {
    auto lineas = _lineas_pdftotext(ruta_manual);
    // Poppler is tried only when pdftotext is unavailable, fails, or its output cannot be read.
    if (!lineas) lineas = _lineas_poppler(ruta_manual);
    if (!lineas) return {};
    return extraer_codigos_manual(*lineas);
  } catch (...) {
    return {};
  }
}

}  // namespace zema
