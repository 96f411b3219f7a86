#include "intake/archivos.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "nucleo/texto.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

// Splits a file name at its last dot: (name without extension, extension with its dot).
std::pair<std::string_view, std::string_view> _partir_nombre(std::string_view nombre) {
  const size_t punto = nombre.rfind('.');
  if (punto == std::string_view::npos) return {nombre, {}};
  return {nombre.substr(0, punto), nombre.substr(punto)};
}

// True when the file name belongs to `clave` (already trimmed and lower case).
bool _nombre_coincide(std::string_view nombre, std::string_view clave) {
  const auto [base, extension] = _partir_nombre(nombre);
  return a_minusculas(base) == clave && es_extension_soportada(extension);
}

// True for a file or a link to a file; errors count as "not a file".
bool _es_archivo(const fs::directory_entry& entrada) {
  std::error_code ec;
  return entrada.is_regular_file(ec) && !ec;
}

}  // namespace

bool es_extension_soportada(std::string_view extension) {
  const std::string minusculas = a_minusculas(extension);
  return std::find(EXTENSIONES_ICC_SOPORTADAS.begin(), EXTENSIONES_ICC_SOPORTADAS.end(), minusculas) !=
         EXTENSIONES_ICC_SOPORTADAS.end();
}

std::string buscar_archivo_icc(const std::string& carpeta, std::string_view clave_archivo) {
  std::error_code ec;
  if (carpeta.empty() || !fs::is_directory(carpeta, ec)) return {};
  const std::string clave = a_minusculas(recortar(clave_archivo));

  std::vector<std::string> coincidencias;
  fs::directory_iterator it(carpeta, ec), fin;
  for (; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    if (_nombre_coincide(nombre, clave) && _es_archivo(*it)) coincidencias.push_back(nombre);
  }
  if (coincidencias.empty()) return {};
  // The listing order of a folder is not fixed; the smallest name wins.
  const auto primera = std::min_element(coincidencias.begin(), coincidencias.end());
  return (fs::path(carpeta) / *primera).string();
}

std::string buscar_archivo_isc(const std::string& carpeta) {
  std::string directa = buscar_archivo_icc(carpeta, CLAVE_ISC_SALDOS);
  if (!directa.empty()) return directa;
  std::error_code ec;
  if (carpeta.empty() || !fs::is_directory(carpeta, ec)) return {};

  const fs::path raiz(carpeta);
  bool hay_candidato = false;
  size_t mejor_profundidad = 0;
  std::string mejor_clave, mejor_ruta;
  fs::recursive_directory_iterator it(raiz, fs::directory_options::skip_permission_denied, ec), fin;
  for (; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    if (!_nombre_coincide(nombre, CLAVE_ISC_SALDOS) || !_es_archivo(*it)) continue;
    const fs::path relativa = it->path().lexically_relative(raiz);
    const size_t profundidad = static_cast<size_t>(std::distance(relativa.begin(), relativa.end()));
    const std::string ruta = it->path().string();
    std::string clave = a_minusculas(ruta);
    if (!hay_candidato || profundidad < mejor_profundidad ||
        (profundidad == mejor_profundidad && clave < mejor_clave)) {
      hay_candidato = true;
      mejor_profundidad = profundidad;
      mejor_clave = std::move(clave);
      mejor_ruta = ruta;
    }
  }
  return mejor_ruta;
}

}  // namespace zema
