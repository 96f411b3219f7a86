#pragma once
// What every step of the per-credit pass receives: the read-only environment
// of the run, the record's shared values and the sink bound to the record.
#include <string_view>
#include <utility>

#include "coverage/hallazgos.h"
#include "nucleo/regla.h"
#include "rules/fila_credito.h"

namespace zema {

struct EntornoReglas;

// The sink bound to one credit record: credit findings carry "ICC_Credito" and
// the record's id_credito text.
class SalidaCredito {
public:
  SalidaCredito(Hallazgos& hallazgos, std::string_view cid) : h_(hallazgos), cid_(cid) {}

  bool activa(const Regla& regla) const { return h_.activa(regla); }
  // A credit finding of this record.
  void agregar(const Regla& regla, Textos textos = {}) {
    h_.agregar(Lista::credito, "ICC_Credito", cid_, regla, std::move(textos));
  }
  // A cross finding of this record under the file label `archivo`.
  void cruce(std::string_view archivo, const Regla& regla, Textos textos = {}) {
    h_.agregar(Lista::cruces, archivo, cid_, regla, std::move(textos));
  }
  std::string_view cid() const { return cid_; }

private:
  Hallazgos& h_;
  std::string_view cid_;
};

// One step of the per-credit pass.
using PasoCredito = void (*)(const EntornoReglas&, const FilaCredito&, SalidaCredito&);

}  // namespace zema
