#include "nucleo/inconsistencia.h"
#include "nucleo/regla.h"

#include <iterator>
#include <stdexcept>

namespace zema {

FilaInconsistencia fila_inconsistencia(std::string archivo, std::string registro, std::string regla,
                                       std::string campo, std::string valor, std::string esperado,
                                       std::string detalle) {
  return FilaInconsistencia{std::move(archivo), std::move(registro), std::move(regla), std::move(campo),
                            std::move(valor),   std::move(esperado), std::move(detalle)};
}

FilaInconsistencia hallazgo(std::string_view archivo, std::string_view registro, const Regla& regla, Textos textos) {
  return FilaInconsistencia{
      std::string(archivo), std::string(registro), std::string(regla.codigo),
      textos.campo.empty() ? std::string(regla.campo) : std::move(textos.campo), std::move(textos.valor),
      textos.esperado.empty() ? std::string(regla.esperado) : std::move(textos.esperado),
      textos.detalle.empty() ? std::string(regla.detalle) : std::move(textos.detalle)};
}

const FilaInconsistencia& ListaHallazgos::operator[](size_t i) const {
  const size_t b = static_cast<size_t>(std::upper_bound(inicios_.begin(), inicios_.end(), i) - inicios_.begin()) - 1;
  return bloques_[b][i - inicios_[b]];
}

const FilaInconsistencia& ListaHallazgos::at(size_t i) const {
  if (i >= size()) throw std::out_of_range("ListaHallazgos::at");
  return (*this)[i];
}

void ListaHallazgos::_nuevo_bloque() {
  const size_t total = size();
  bloques_.emplace_back();
  // The first block grows as a vector; later ones take a whole block at once.
  if (bloques_.size() > 1) bloques_.back().reserve(HALLAZGOS_POR_TROZO);
  inicios_.push_back(total);
}

void ListaHallazgos::_recontar() {
  std::erase_if(bloques_, [](const std::vector<FilaInconsistencia>& b) { return b.empty(); });
  inicios_.resize(bloques_.size());
  size_t total = 0;
  for (size_t b = 0; b < bloques_.size(); ++b) {
    inicios_[b] = total;
    total += bloques_[b].size();
  }
}

void ListaHallazgos::anexar(std::vector<FilaInconsistencia>&& otra) {
  if (otra.empty()) return;
  if (!bloques_.empty() && bloques_.back().capacity() - bloques_.back().size() >= otra.size()) {
    auto& ultimo = bloques_.back();
    ultimo.insert(ultimo.end(), std::make_move_iterator(otra.begin()), std::make_move_iterator(otra.end()));
    std::vector<FilaInconsistencia>().swap(otra);
    return;
  }
  const size_t total = size();
  bloques_.push_back(std::move(otra));
  inicios_.push_back(total);
  otra = {};
}

void ListaHallazgos::anexar(ListaHallazgos&& otra) {
  if (bloques_.empty()) {
    bloques_ = std::move(otra.bloques_);
    inicios_ = std::move(otra.inicios_);
  } else {
    for (auto& bloque : otra.bloques_) anexar(std::move(bloque));
  }
  otra.bloques_.clear();
  otra.inicios_.clear();
}

std::vector<FilaInconsistencia> ListaHallazgos::a_vector() const { return std::vector<FilaInconsistencia>(begin(), end()); }

namespace {

// Rows of a findings list kept elsewhere.
class FilasInconsistencias final : public FilasDiferidas {
public:
  explicit FilasInconsistencias(const ListaHallazgos* filas) : filas_(filas) {}
  size_t num_filas() const override { return filas_->size(); }
  void llenar(size_t i, std::vector<Valor>& fila) const override {
    const FilaInconsistencia& f = (*filas_)[i];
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
  const ListaHallazgos* filas_;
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

TablaDiferida vista_inconsistencias(const ListaHallazgos& filas) {
  TablaDiferida t;
  t.columnas.assign(COLUMNAS_INCONSISTENCIAS.begin(), COLUMNAS_INCONSISTENCIAS.end());
  if (!filas.empty()) t.filas = std::make_shared<FilasInconsistencias>(&filas);
  return t;
}

}  // namespace zema
