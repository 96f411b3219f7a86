/*
 * Loads the reference data from three JSON files in one directory: estructura.json gives the field
 * layout of each file, catalogos.json the catalogue codes and municipality levels, and
 * cuentas_muc.json the last-level accounts and the ISC hierarchy. Each file is read whole, a
 * leading UTF-8 byte order mark is dropped, and parse errors are rethrown as std::runtime_error
 * naming the path. Values are read leniently: missing arrays act as empty, and a string or an
 * integer is accepted wherever either is expected.
 */
#include "generador/referencia.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace zema::generador {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

json _leer_json(const fs::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  if (!entrada) throw std::runtime_error("No se pudo abrir " + ruta.string() + ".");
  std::stringstream buffer;
  buffer << entrada.rdbuf();
  std::string texto = buffer.str();
  // rfind at position 0 tests only the very start of the text.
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
  // Nulls, floats, booleans and objects give an empty string, which the callers treat as missing.
  return {};
}

int _entero_json(const json& valor) {
  if (valor.is_number_integer()) return valor.get<int>();
  int v = 0;
  const std::string t = _texto_json(valor);
  // Text that is not a number leaves v at 0, so "12" gives 12 and "x" gives 0.
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

}  // namespace

Referencia cargar_referencia(const fs::path& dir) {
  Referencia ref;
  const json estructura = _leer_json(dir / "estructura.json");
  for (const auto& envio : estructura.value("tipos_envio", json::array()))
    for (const auto& archivo : envio.value("archivos", json::array())) {
      std::vector<Campo> campos;
      for (const auto& c : archivo.value("campos", json::array())) {
        Campo campo;
        campo.nombre = _texto_json(c.value("nombre", json()));
        const std::string tipo = _texto_json(c.value("tipo_dato", json()));
        // Both "varchar" and "char" map to text, and any other type becomes Tipo::otro.
        campo.tipo = tipo == "int"       ? Tipo::entero
                     : tipo == "numeric" ? Tipo::decimal
                     : tipo == "date"    ? Tipo::fecha
                     : tipo == "varchar" || tipo == "char" ? Tipo::texto
                                                            : Tipo::otro;
        campo.precision = _entero_json(c.value("precision", json(0)));
        // A field without a name is dropped.
        if (!campo.nombre.empty()) campos.push_back(std::move(campo));
      }
      // A later file with the same name replaces the earlier one.
      ref.archivos[_texto_json(archivo.value("nombre", json()))] = std::move(campos);
    }
  const json catalogos = _leer_json(dir / "catalogos.json");
  for (const auto& envio : catalogos.value("catalogos_envios", json::array()))
    for (const auto& cat : envio.value("catalogos", json::array())) {
      const std::string nombre = _texto_json(cat.value("catalogo", json()));
      auto& codigos = ref.catalogos[nombre];
      // A catalogue listed again in another send is cleared, so its last listing wins.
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
    // Only all-digit codes enter the hierarchy, and their parent may be empty.
    const bool digitos = !cuenta.empty() && cuenta.find_first_not_of("0123456789") == std::string::npos;
    if (digitos) ref.jerarquia.emplace_back(cuenta, _texto_json(c.value("cuenta_padre", json())));
  }
  return ref;
}

}  // namespace zema::generador
