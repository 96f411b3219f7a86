#pragma once
// One finding about the data, and the column names of finding tables.
#include <array>
#include <string>
#include <vector>

#include "nucleo/tabla.h"

namespace zema {

struct FilaInconsistencia {
  std::string archivo;
  std::string registro;
  std::string regla;
  std::string campo;
  std::string valor;
  std::string valor_esperado;
  std::string detalle;
  bool operator==(const FilaInconsistencia&) const = default;
};

inline const std::array<std::string, 7> COLUMNAS_INCONSISTENCIAS = {
    "Archivo", "Registro", "Regla", "Campo", "Valor", "Valor esperado", "Detalle"};

// Builds a finding from its seven texts, in column order; filters nothing.
FilaInconsistencia fila_inconsistencia(std::string archivo, std::string registro, std::string regla,
                                       std::string campo, std::string valor, std::string esperado,
                                       std::string detalle);

// Findings in one block of about 40 MB: lists of millions are kept in blocks
// this size, which are mappings of their own that go back to the system when
// freed (smaller blocks stay with the allocator).
inline constexpr size_t HALLAZGOS_POR_TROZO = (size_t{40} << 20) / sizeof(FilaInconsistencia);

// Findings kept in blocks: full ones in `llenos`, the last one growing as a
// vector until it holds HALLAZGOS_POR_TROZO, so a list of millions never copies
// itself into a block twice its size.
using BloquesHallazgos = std::vector<std::vector<FilaInconsistencia>>;
// Before appending to `actual`: moves it to `llenos` and starts a new block when
// it is full and holds HALLAZGOS_POR_TROZO or more.
inline void cerrar_bloque_lleno(std::vector<FilaInconsistencia>& actual, BloquesHallazgos& llenos) {
  if (actual.size() == actual.capacity() && actual.size() >= HALLAZGOS_POR_TROZO) {
    llenos.push_back(std::move(actual));
    actual = {};
    actual.reserve(HALLAZGOS_POR_TROZO);
  }
}
// Findings in the full blocks and `actual`.
size_t contar_bloques(const BloquesHallazgos& llenos, const std::vector<FilaInconsistencia>& actual);
// Moves the findings of the full blocks, then of `actual`, in order, to the end
// of `destino`, freeing each block once moved; both are left empty.
void volcar_bloques(std::vector<FilaInconsistencia>& destino, BloquesHallazgos& llenos,
                    std::vector<FilaInconsistencia>& actual);

// A findings list kept in blocks.
class HallazgosPorTrozos {
public:
  void push_back(FilaInconsistencia&& f) {
    cerrar_bloque_lleno(actual_, llenos_);
    actual_.push_back(std::move(f));
  }
  size_t size() const { return contar_bloques(llenos_, actual_); }
  // Moves every finding, in order, to the end of `destino`; this list is left empty.
  void volcar_en(std::vector<FilaInconsistencia>& destino) { volcar_bloques(destino, llenos_, actual_); }

private:
  BloquesHallazgos llenos_;
  std::vector<FilaInconsistencia> actual_;
};

// Moves the findings of `origen` after those of `destino`, in order, leaving
// `origen` empty and its storage freed. The longer list is copied as seldom as
// possible: when `destino` has no room for `origen`, `origen` is taken over
// whole if `destino` is empty, and a few findings go in front of many within
// the many's room when it has it.
void anexar_hallazgos(std::vector<FilaInconsistencia>& destino, std::vector<FilaInconsistencia>&& origen);

// A finding table: the seven columns and one text row per finding, in order,
// stored in `filas`.
TablaValores tabla_inconsistencias(const std::vector<FilaInconsistencia>& filas);
// The same, keeping the findings as they are and making each row only when it
// is read (a large month's findings are held once, not again as cells); `filas`
// of the table stays empty and `filas` here is left empty.
TablaValores tabla_inconsistencias(std::vector<FilaInconsistencia>&& filas);

}  // namespace zema
