#include "nucleo/inconsistencia.h"

#include <iterator>

namespace zema {

FilaInconsistencia fila_inconsistencia(std::string archivo, std::string registro, std::string regla,
                                       std::string campo, std::string valor, std::string esperado,
                                       std::string detalle) {
  return FilaInconsistencia{std::move(archivo), std::move(registro), std::move(regla), std::move(campo),
                            std::move(valor),   std::move(esperado), std::move(detalle)};
}

void anexar_hallazgos(std::vector<FilaInconsistencia>& destino, std::vector<FilaInconsistencia>&& origen) {
  const bool cabe = destino.capacity() - destino.size() >= origen.size();
  if (!cabe && (destino.empty() ||
                (destino.size() < origen.size() && origen.capacity() - origen.size() >= destino.size()))) {
    origen.insert(origen.begin(), std::make_move_iterator(destino.begin()), std::make_move_iterator(destino.end()));
    destino = std::move(origen);
  } else {
    destino.insert(destino.end(), std::make_move_iterator(origen.begin()), std::make_move_iterator(origen.end()));
  }
  std::vector<FilaInconsistencia>().swap(origen);  // its storage goes now, not with the vector
}

size_t contar_bloques(const BloquesHallazgos& llenos, const std::vector<FilaInconsistencia>& actual) {
  size_t n = actual.size();
  for (const auto& bloque : llenos) n += bloque.size();
  return n;
}

void volcar_bloques(std::vector<FilaInconsistencia>& destino, BloquesHallazgos& llenos,
                    std::vector<FilaInconsistencia>& actual) {
  for (auto& bloque : llenos) anexar_hallazgos(destino, std::move(bloque));
  llenos.clear();
  anexar_hallazgos(destino, std::move(actual));
}

namespace {

class FilasInconsistencias final : public FilasDiferidas {
public:
  explicit FilasInconsistencias(std::vector<FilaInconsistencia> filas) : filas_(std::move(filas)) {}
  size_t num_filas() const override { return filas_.size(); }
  void llenar(size_t i, std::vector<Valor>& fila) const override {
    const FilaInconsistencia& f = filas_[i];
    if (fila.size() < COLUMNAS_INCONSISTENCIAS.size()) fila.resize(COLUMNAS_INCONSISTENCIAS.size());
    poner_texto(fila[0], f.archivo);
    poner_texto(fila[1], f.registro);
    poner_texto(fila[2], f.regla);
    poner_texto(fila[3], f.campo);
    poner_texto(fila[4], f.valor);
    poner_texto(fila[5], f.valor_esperado);
    poner_texto(fila[6], f.detalle);
  }

private:
  std::vector<FilaInconsistencia> filas_;
};

}  // namespace

TablaValores tabla_inconsistencias(const std::vector<FilaInconsistencia>& filas) {
  TablaValores t;
  t.columnas.assign(COLUMNAS_INCONSISTENCIAS.begin(), COLUMNAS_INCONSISTENCIAS.end());
  t.filas.reserve(filas.size());
  for (const auto& f : filas)
    t.filas.push_back({f.archivo, f.registro, f.regla, f.campo, f.valor, f.valor_esperado, f.detalle});
  return t;
}

TablaValores tabla_inconsistencias(std::vector<FilaInconsistencia>&& filas) {
  TablaValores t;
  t.columnas.assign(COLUMNAS_INCONSISTENCIAS.begin(), COLUMNAS_INCONSISTENCIAS.end());
  if (!filas.empty()) t.diferidas = std::make_shared<FilasInconsistencias>(std::move(filas));
  filas.clear();
  return t;
}

}  // namespace zema
