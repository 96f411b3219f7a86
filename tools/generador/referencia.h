#pragma once
// What the generator reads of the shipped reference files: the columns of every
// file (estructura.json), the catalogue codes (catalogos.json) and the chart of
// accounts (cuentas_muc.json).
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zema::generador {

enum class Tipo { entero, decimal, fecha, texto, otro };

struct Campo {
  std::string nombre;
  Tipo tipo = Tipo::otro;
  int precision = 0;
};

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

// Reads the three files from `dir`; throws std::runtime_error when one is missing or
// not valid JSON, or the chart has no last-level account.
Referencia cargar_referencia(const std::filesystem::path& dir);

}  // namespace zema::generador
