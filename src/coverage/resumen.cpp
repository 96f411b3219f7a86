/*
 * Builds the summary table of findings in one of two ways. The count-ordered build groups findings
 * by file and rule in order of first appearance through a hash index, with a shortcut for runs of
 * the same rule, and then sorts the groups by count. The code-ordered build groups findings in an
 * ordered map. Both take a rule's description from the official map when the code is listed there,
 * else from a finding's Detalle.
 */
#include "coverage/resumen.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "nucleo/conversiones.h"
#include "nucleo/texto.h"

namespace zema {

// Example: {"a, b", " b,c"} gives "a, b, c". Each text is cleaned and split on commas, each piece
// is trimmed, and empty or already seen pieces are dropped.
std::string combinar_campos_resumen(const std::vector<std::string>& campos) {
  std::vector<std::string> vistos;
  std::string r;
  for (const auto& campo : campos) {
    const std::string_view limpio = limpiar_texto(campo);
    size_t inicio = 0;
    // The `<=` lets the piece after the last comma, or a text with no comma, be read. When inicio
    // equals the size, the piece is empty and skipped, and inicio then moves past the end.
    while (inicio <= limpio.size()) {
      size_t fin = limpio.find(',', inicio);
      if (fin == std::string_view::npos) fin = limpio.size();
      const std::string_view pieza = recortar(limpio.substr(inicio, fin - inicio));
      if (!pieza.empty() && std::find(vistos.begin(), vistos.end(), pieza) == vistos.end()) {
        vistos.emplace_back(pieza);
        if (!r.empty()) r += ", ";
        r += pieza;
      }
      inicio = fin + 1;
    }
  }
  return r;
}

namespace {

// A transparent hash, which together with std::equal_to<> lets the containers below be searched
// with a string_view without building a std::string.
struct HashVista {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The ledger's summary: groups ascending by file and code, fields as a sorted set.
TablaValores _resumen_por_codigo(const std::vector<const ListaHallazgos*>& listas,
                                 const std::map<std::string, std::string>& descripciones) {
  TablaValores resumen;
  resumen.columnas = COLUMNAS_RESUMEN;
  struct Grupo {
    std::set<std::string> campos;
    int64_t cantidad = 0;
  };
  std::map<std::pair<std::string, std::string>, Grupo> grupos;
  std::map<std::string, std::string> primer_detalle;
  for (const auto* lista : listas)
    for (const auto& f : *lista) {
      Grupo& g = grupos[{std::string(f.archivo), std::string(f.regla)}];
      const std::string_view campo = recortar(f.campo);
      if (!campo.empty()) g.campos.emplace(campo);
      ++g.cantidad;
      // This map is keyed by code alone, so the fallback Detalle is the first finding of that code
      // in any file, in list order.
      if (!primer_detalle.contains(std::string(f.regla))) primer_detalle.emplace(f.regla, f.detalle);
    }
  for (const auto& [clave, g] : grupos) {
    const auto& [archivo, regla] = clave;
    const auto d = descripciones.find(regla);
    std::string campos;
    // The set iterates in ascending order, so the fields come out sorted.
    for (const auto& c : g.campos) campos += (campos.empty() ? "" : ", ") + c;
    resumen.filas.push_back({archivo, regla, d != descripciones.end() ? d->second : primer_detalle[regla],
                             std::move(campos), g.cantidad});
  }
  return resumen;
}

}  // namespace

TablaValores construir_resumen(const std::vector<const ListaHallazgos*>& listas,
                               const std::map<std::string, std::string>& descripciones_oficiales,
                               OrdenResumen orden) {
  if (orden == OrdenResumen::por_codigo) return _resumen_por_codigo(listas, descripciones_oficiales);
  TablaValores resumen;
  resumen.columnas = COLUMNAS_RESUMEN;
  struct Grupo {
    std::string archivo, regla, descripcion;
    std::vector<std::string> campos;  // each distinct field once, in order of first finding
    std::unordered_set<std::string, HashVista, std::equal_to<>> vistos;
    std::optional<std::string> ultimo_campo;  // the field of the group's last finding, already in `vistos`
    int64_t cantidad = 0;
  };
  std::vector<Grupo> grupos;
  std::unordered_map<std::string, size_t, HashVista, std::equal_to<>> indice;
  size_t ultimo = SIZE_MAX;  // findings of one rule mostly come in runs
  std::string clave;         // file and rule of the finding, reused so a lookup allocates nothing
  for (const auto* lista : listas)
    for (const auto& f : *lista) {
      // The index is consulted only when the file or rule differs from the previous finding's
      // group.
      if (ultimo == SIZE_MAX || grupos[ultimo].regla != f.regla || grupos[ultimo].archivo != f.archivo) {
        clave.assign(f.archivo);
        // The NUL between file and rule keeps pairs such as "AB"+"C" and "A"+"BC" apart, provided
        // neither text holds a NUL.
        clave.push_back('\0');
        clave += f.regla;
        auto it = indice.find(clave);
        if (it == indice.end()) {
          it = indice.emplace(clave, grupos.size()).first;
          // The description starts as the first finding's Detalle and is replaced after sorting
          // when the code has an official one.
          grupos.push_back(Grupo{std::string(f.archivo), std::string(f.regla), std::string(f.detalle), {}, {}, {}, 0});
        }
        ultimo = it->second;
      }
      Grupo& g = grupos[ultimo];
      // A repeated field adds nothing to the combined list; keeping one copy
      // spares a copy per finding.
      if (!g.ultimo_campo || f.campo != *g.ultimo_campo) {
        if (!g.vistos.contains(f.campo)) {
          g.vistos.emplace(f.campo);
          g.campos.emplace_back(f.campo);
        }
        if (g.ultimo_campo) g.ultimo_campo->assign(f.campo);
        else g.ultimo_campo.emplace(f.campo);
      }
      ++g.cantidad;
    }
  // No two groups share both file and rule, so this order is total and std::sort's instability
  // cannot show. Example: counts 5, 5 and 2 put both 5s first, ordered by file and then rule.
  std::sort(grupos.begin(), grupos.end(), [](const Grupo& a, const Grupo& b) {
    if (a.cantidad != b.cantidad) return a.cantidad > b.cantidad;
    if (a.archivo != b.archivo) return a.archivo < b.archivo;
    return a.regla < b.regla;
  });
  for (auto& g : grupos) {
    if (auto it = descripciones_oficiales.find(g.regla); it != descripciones_oficiales.end())
      g.descripcion = it->second;
    // g.campos holds distinct raw texts, which combinar_campos_resumen splits on commas again, so
    // "a, b" and "b" end as "a, b".
    resumen.filas.push_back({g.archivo, g.regla, g.descripcion, combinar_campos_resumen(g.campos), g.cantidad});
  }
  return resumen;
}

}  // namespace zema
