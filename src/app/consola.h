#pragma once
// The control of a run started from the command line: Ctrl-C asks the run to stop
// (it ends as cancelled, its temporary workbook removed), and its progress lines go
// to standard error when that is a terminal, nothing otherwise (scripts read the same).
#include <ostream>
#include <streambuf>

#include "nucleo/control.h"
#include "plataforma/proceso.h"

namespace zema {

class ControlConsola {
public:
  // `error` receives the progress lines, one line rewritten in place, when
  // `mostrar_avance` (by default, when standard error is a terminal). The control
  // is the run's on this thread while this lives.
  ControlConsola(std::ostream& salida, std::ostream& error, bool mostrar_avance = error_estandar_es_terminal());
  // Clears the progress line.
  ~ControlConsola();
  ControlConsola(const ControlConsola&) = delete;
  ControlConsola& operator=(const ControlConsola&) = delete;

  ControlEjecucion& control() { return control_; }
  // Standard error and output for anything else the entry writes: the progress line is cleared first.
  std::ostream& error() { return salida_error_; }
  std::ostream& salida() { return salida_normal_; }

private:
  // Passes everything on to `destino`, clearing first a progress line left on `pantalla`.
  class Limpio : public std::streambuf {
  public:
    Limpio(std::ostream& destino, std::ostream& pantalla, bool& linea_en_pantalla)
        : destino_(destino), pantalla_(pantalla), linea_(linea_en_pantalla) {}

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    void _limpiar();
    std::ostream& destino_;
    std::ostream& pantalla_;
    bool& linea_;
  };

  std::ostream& error_;
  bool linea_en_pantalla_ = false;
  Limpio limpio_error_{error_, error_, linea_en_pantalla_};
  std::ostream salida_error_{&limpio_error_};
  Limpio limpio_salida_;
  std::ostream salida_normal_{&limpio_salida_};
  ControlEjecucion control_;
  ControlEnCurso en_curso_;
  InterrupcionAtendida interrupcion_;
};

}  // namespace zema
