#pragma once
// Typed reading of the credit table: column positions resolved once per table,
// and per record the values several rules share, each read once.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

#include "nucleo/conversiones.h"
#include "nucleo/fechas.h"
#include "nucleo/tabla.h"
#include "reference/codigos.h"
#include "rules/columnas_credito.h"

namespace zema {

// Positions of the built-in credit columns in one loaded table. A column the
// table lacks reads as empty text in every record.
class VistaCredito {
public:
  explicit VistaCredito(const Tabla& tabla);

  const Tabla& tabla() const { return *tabla_; }
  size_t num_filas() const { return tabla_->num_filas(); }
  bool tiene(ColCredito c) const { return posicion_[static_cast<size_t>(c)] >= 0; }

  // The cleaned cell text.
  std::string_view texto(size_t fila, ColCredito c) const {
    const int p = posicion_[static_cast<size_t>(c)];
    return p < 0 ? std::string_view() : tabla_->celda(fila, static_cast<size_t>(p));
  }
  // The cell as a code (the "_int" reading).
  Codigo entero(size_t fila, ColCredito c) const { return a_entero(texto(fila, c)); }
  // The cell as an amount or day count, 0.0 when unreadable (the "_num" reading).
  double decimal(size_t fila, ColCredito c) const { return a_decimal(texto(fila, c)); }

private:
  const Tabla* tabla_;
  std::array<int, NUM_COLUMNAS_CREDITO> posicion_{};
};

// One credit record with the values the rules share, each read once. Other
// amounts are read on first use and kept for the record.
class FilaCredito {
public:
  FilaCredito(const VistaCredito& vista, size_t fila);

  size_t fila;
  std::string_view cid;  // id_credito text, possibly empty
  Codigo estado, situ, grupo, tipo_credito, modalidad, clas, moneda, metodologia, periodo_principal,
      periodo_interes;
  double dias = 0, dias_interes = 0, dias_mora_maximos = 0;
  // Dates of the record, absent when the text does not read as yyyymmdd.
  std::optional<Fecha> fecha_otorgamiento, fecha_vencimiento, fecha_estado;

  std::string_view texto(ColCredito c) const { return vista_->texto(fila, c); }
  Codigo entero(ColCredito c) const { return vista_->entero(fila, c); }
  double decimal(ColCredito c) const {
    const size_t i = static_cast<size_t>(c);
    if (!leidos_[i]) {
      decimales_[i] = vista_->decimal(fila, c);
      leidos_[i] = true;
    }
    return decimales_[i];
  }
  bool tiene(ColCredito c) const { return vista_->tiene(c); }

private:
  const VistaCredito* vista_;
  mutable std::array<double, NUM_COLUMNAS_CREDITO> decimales_;
  mutable std::bitset<NUM_COLUMNAS_CREDITO> leidos_;
};

}  // namespace zema
