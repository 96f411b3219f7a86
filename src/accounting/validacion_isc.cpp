#include "accounting/validacion_isc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "accounting/catalogo_cuentas.h"
#include "accounting/montos.h"
#include "reference/codigos.h"
#include "coverage/cobertura.h"
#include "coverage/reglas_isc.h"
#include "intake/archivos.h"
#include "intake/carga.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "intake/validacion_campos.h"
#include "reference/configuracion.h"
#include "reference/estructura.h"

namespace zema {

namespace {

// One check of this file: its code, the field it names and, when fixed, the expected value.
struct ReglaSaldo {
  std::string_view codigo;
  std::string_view campo;
  std::string_view esperado;
};

constexpr ReglaSaldo CUENTA_PRESENTE{"02.001.001", "cta_contable", "Código de cuenta no vacío"};
constexpr ReglaSaldo MONEDA_VALIDA{"02.001.002", "id_moneda", "0, 1, 2 o 3"};
constexpr ReglaSaldo SALDO_PRESENTE{"02.001.003", "saldo", "Saldo no vacío"};
constexpr ReglaSaldo CUENTA_MONEDA_UNICA{"02.001.004", "cta_contable, id_moneda", "Combinación única"};
constexpr ReglaSaldo CUENTA_EN_MUC{"02.001.005", "cta_contable", "Cuenta existente en el MUC para IMF"};
constexpr ReglaSaldo BALANCE_CUADRADO{"02.001.006", "saldo", "Σ Deudoras = Σ Acreedoras"};
constexpr ReglaSaldo MONEDA_INTEGRADORA{"02.001.007", "id_moneda", "0"};
constexpr ReglaSaldo SUMA_MONEDAS{"02.001.008", "saldo", ""};
constexpr ReglaSaldo SUMA_SUBCUENTAS{"02.001.009", "saldo", ""};
constexpr ReglaSaldo ECUACION_SALDO{REGLA_ECUACION_SALDO_ISC, "saldo", ""};
constexpr ReglaSaldo SALDO_INICIAL_ANTERIOR{REGLA_CONTINUIDAD_ISC, "saldo_inicial", ""};

// Positions of the six expected columns.
enum Columna { CTA_CONTABLE, ID_MONEDA, SALDO_INICIAL, CREDITOS_MES, DEBITOS_MES, SALDO };

// A table read through the six expected columns, whatever the file's own order,
// letter case or surrounding blanks of its names; a missing column reads empty.
class VistaSaldos {
public:
  explicit VistaSaldos(const Tabla* tabla) : tabla_(tabla) {
    posiciones_.fill(-1);
    if (!tabla_) return;
    for (size_t e = 0; e < COLUMNAS_ISC_ESPERADAS.size(); ++e) {
      // The loader may add an empty column of the expected name beside the file's
      // own one (other letter case): the one holding values is the file's.
      for (size_t c = 0; c < tabla_->num_columnas(); ++c) {
        if (a_minusculas(recortar(tabla_->columnas()[c])) != COLUMNAS_ISC_ESPERADAS[e]) continue;
        if (posiciones_[e] < 0) posiciones_[e] = static_cast<int>(c);
        if (_tiene_valores(c)) {
          posiciones_[e] = static_cast<int>(c);
          break;
        }
      }
    }
  }

  size_t filas() const { return tabla_ ? tabla_->num_filas() : 0; }
  // The cell's text, trimmed; empty when the column is missing.
  std::string_view texto(size_t fila, Columna columna) const {
    const int c = posiciones_[columna];
    return c < 0 ? std::string_view() : recortar(tabla_->celda(fila, static_cast<size_t>(c)));
  }
  std::optional<double> numero(size_t fila, Columna columna) const { return leer_numero_saldo(texto(fila, columna)); }
  std::optional<int64_t> entero(size_t fila, Columna columna) const {
    return entero_de_numero(numero(fila, columna));
  }

private:
  bool _tiene_valores(size_t columna) const {
    for (size_t f = 0; f < tabla_->num_filas(); ++f)
      if (!recortar(tabla_->celda(f, columna)).empty()) return true;
    return false;
  }

  const Tabla* tabla_;
  std::array<int, 6> posiciones_{};
};

// The currencies of a balance row: the consolidating row and each currency of the catalogue.
constexpr std::array<int64_t, 4> MONEDAS_ISC = {moneda::integradora, moneda::cordoba_con_mantenimiento, moneda::cordoba,
                                                moneda::dolar};

// One usable row: non-empty account and a whole-number currency.
struct FilaSaldo {
  std::string cuenta;
  int64_t moneda = 0;
  std::optional<double> saldo_inicial, creditos_mes, debitos_mes, saldo;
  bool montos_completos() const { return saldo_inicial && creditos_mes && debitos_mes && saldo; }
  double esperado_deudor() const { return *saldo_inicial + *debitos_mes - *creditos_mes; }
  double esperado_acreedor() const { return *saldo_inicial + *creditos_mes - *debitos_mes; }
};

// Description of an own ISC code.
std::string_view _descripcion_propia(std::string_view codigo) {
  for (const auto& v : VALIDACIONES_ISC_PERSONALIZADAS)
    if (v.codigo == codigo) return v.descripcion;
  return {};
}

bool _es_propia(std::string_view codigo) {
  return std::any_of(VALIDACIONES_ISC_PERSONALIZADAS.begin(), VALIDACIONES_ISC_PERSONALIZADAS.end(),
                     [&](const auto& v) { return v.codigo == codigo; });
}

// Collects the findings of the rules that are not disabled.
class Hallazgos {
public:
  Hallazgos(const std::set<std::string>& excluidas, std::vector<FilaInconsistencia>& destino)
      : excluidas_(excluidas), destino_(destino) {}

  bool excluida(std::string_view codigo) const { return validacion_esta_excluida(codigo, excluidas_); }

  void agregar(const ReglaSaldo& regla, std::string registro, std::string valor, std::string esperado) {
    // The wording is looked up even for a disabled rule, so a catalogue without the code always stops.
    const std::string detalle = _es_propia(regla.codigo) ? std::string(_descripcion_propia(regla.codigo))
                                                         : buscar_regla_isc(regla.codigo).descripcion;
    if (excluida(regla.codigo)) return;
    destino_.push_back(fila_inconsistencia(std::string(ARCHIVO_ISC), std::move(registro), std::string(regla.codigo),
                                           std::string(regla.campo), std::move(valor), std::move(esperado),
                                           detalle));
  }
  void agregar(const ReglaSaldo& regla, std::string registro, std::string valor) {
    agregar(regla, std::move(registro), std::move(valor), std::string(regla.esperado));
  }

private:
  const std::set<std::string>& excluidas_;
  std::vector<FilaInconsistencia>& destino_;
};

// The four checks of one row, in order; returns the usable row when there is one.
std::optional<FilaSaldo> _revisar_fila(const VistaSaldos& vista, size_t fila, Hallazgos& h) {
  const std::string cuenta(vista.texto(fila, CTA_CONTABLE));
  const std::string n = std::to_string(fila + 1);
  const std::string registro = cuenta.empty() ? n : cuenta;
  const std::optional<int64_t> moneda = vista.entero(fila, ID_MONEDA);
  if (cuenta.empty()) h.agregar(CUENTA_PRESENTE, n, "");
  if (!es_uno_de(moneda, MONEDAS_ISC))
    h.agregar(MONEDA_VALIDA, registro, std::string(vista.texto(fila, ID_MONEDA)));
  if (vista.texto(fila, SALDO).empty()) h.agregar(SALDO_PRESENTE, registro, "");
  if (!cuenta.empty() && !cuenta_existe_isc(cuenta)) h.agregar(CUENTA_EN_MUC, registro, cuenta);
  if (cuenta.empty() || !moneda) return std::nullopt;
  return FilaSaldo{cuenta,
                   *moneda,
                   vista.numero(fila, SALDO_INICIAL),
                   vista.numero(fila, CREDITOS_MES),
                   vista.numero(fila, DEBITOS_MES),
                   vista.numero(fila, SALDO)};
}

// What the usable rows say about one account.
struct ResumenCuenta {
  std::set<int64_t> monedas;
  std::map<int64_t, std::optional<double>> saldos;  // balance of the first row of each currency
};

// Checks over the usable rows, in order.
void _revisar_cuentas(const std::vector<FilaSaldo>& filas, Hallazgos& h) {
  // 02.001.004: every row of a repeated pair, in file order.
  std::map<std::pair<std::string, int64_t>, size_t> veces;
  for (const auto& f : filas) ++veces[{f.cuenta, f.moneda}];
  for (const auto& f : filas)
    if (veces[{f.cuenta, f.moneda}] > 1)
      h.agregar(CUENTA_MONEDA_UNICA, f.cuenta, fmt::format("{} | {}", f.cuenta, f.moneda));

  std::map<std::string, ResumenCuenta> cuentas;  // ascending character order
  for (const auto& f : filas) {
    ResumenCuenta& c = cuentas[f.cuenta];
    c.monedas.insert(f.moneda);
    c.saldos.try_emplace(f.moneda, f.saldo);
  }

  // 02.001.007: accounts without a row in the consolidating currency.
  for (const auto& [cuenta, c] : cuentas) {
    if (c.monedas.count(moneda::integradora)) continue;
    std::string monedas;
    for (int64_t m : c.monedas) monedas += (monedas.empty() ? "" : ", ") + std::to_string(m);
    h.agregar(MONEDA_INTEGRADORA, cuenta, monedas);
  }

  // 02.001.008: the consolidated balance against the sum of the other currencies, as reported.
  for (const auto& [cuenta, c] : cuentas) {
    const auto integradora = c.saldos.find(moneda::integradora);
    if (integradora == c.saldos.end() || !integradora->second) continue;
    double suma = 0.0;
    for (int64_t m : {moneda::cordoba_con_mantenimiento, moneda::cordoba, moneda::dolar})
      if (auto it = c.saldos.find(m); it != c.saldos.end() && it->second) suma += *it->second;
    if (!saldos_coinciden(*integradora->second, suma))
      h.agregar(SUMA_MONEDAS, cuenta, formato_monto(*integradora->second), formato_monto(suma));
  }

  // Consolidated rows: per account, the first currency-0 row with a balance, in file order.
  std::vector<const FilaSaldo*> consolidadas;
  std::map<std::string, const FilaSaldo*, std::less<>> por_cuenta;
  for (const auto& f : filas)
    if (f.moneda == moneda::integradora && f.saldo && por_cuenta.emplace(f.cuenta, &f).second)
      consolidadas.push_back(&f);
  // Direct children of each reported parent, in file order.
  const MapaCuentas& jerarquia = cargar_cuentas_isc();
  std::map<std::string, std::vector<const FilaSaldo*>, std::less<>> hijas;
  for (const FilaSaldo* f : consolidadas) {
    const auto entrada = jerarquia.find(f->cuenta);
    if (entrada == jerarquia.end()) continue;
    const std::string_view padre = recortar(entrada->second.cuenta_padre);
    if (padre != f->cuenta && por_cuenta.count(padre)) hijas[std::string(padre)].push_back(f);
  }

  // 02.001.006: trial balance of the consolidated accounts that are not reported parents.
  double deudoras = 0.0, acreedoras = 0.0;
  for (const FilaSaldo* f : consolidadas) {
    if (hijas.count(f->cuenta)) continue;
    std::optional<std::string_view> naturaleza = naturaleza_cuenta(f->cuenta);
    if (naturaleza == "Variable") {
      if (!f->montos_completos()) continue;
      const bool deudor = saldos_coinciden(*f->saldo, f->esperado_deudor());
      const bool acreedor = saldos_coinciden(*f->saldo, f->esperado_acreedor());
      naturaleza = deudor && !acreedor ? "Deudora" : "Acreedora";
    }
    if (naturaleza == "Deudora") deudoras += *f->saldo;
    else if (naturaleza == "Acreedora") acreedoras += *f->saldo;
  }
  if (redondear_centavos(deudoras - acreedoras) != 0.0)
    h.agregar(BALANCE_CUADRADO, "archivo",
              fmt::format("Deudoras: {}; Acreedoras: {}", formato_monto(deudoras), formato_monto(acreedoras)));

  // 02.001.009: each parent against the sum of its reported children.
  for (const FilaSaldo* f : consolidadas) {
    const auto it = hijas.find(f->cuenta);
    if (it == hijas.end()) continue;
    double suma = 0.0;
    for (const FilaSaldo* hija : it->second) suma += *hija->saldo;
    if (!saldos_coinciden(*f->saldo, suma))
      h.agregar(SUMA_SUBCUENTAS, f->cuenta, formato_monto(*f->saldo), formato_monto(suma));
  }
}

// ISC_ECUACION_SALDO: the end balance from the opening balance and the month's movements.
void _revisar_ecuacion(const std::vector<FilaSaldo>& filas, Hallazgos& h) {
  if (h.excluida(ECUACION_SALDO.codigo)) return;
  for (const auto& f : filas) {
    if (!f.montos_completos()) continue;
    const auto naturaleza = naturaleza_cuenta(f.cuenta);
    if (!naturaleza) continue;
    double esperado = f.esperado_acreedor();
    if (*naturaleza == "Deudora") {
      esperado = f.esperado_deudor();
    } else if (*naturaleza == "Variable" && saldos_coinciden(*f.saldo, f.esperado_deudor())) {
      continue;
    }
    if (!saldos_coinciden(*f.saldo, esperado))
      h.agregar(ECUACION_SALDO, f.cuenta, formato_monto(*f.saldo), formato_monto(esperado));
  }
}

// ISC_SALDO_INICIAL_ANTERIOR: the opening balance against last month's end balance of the same account and currency.
void _revisar_continuidad(const std::vector<FilaSaldo>& filas, const VistaSaldos& anterior, Hallazgos& h) {
  std::map<std::pair<std::string, int64_t>, double> saldos_anteriores;
  for (size_t i = 0; i < anterior.filas(); ++i) {
    const std::string_view cuenta = anterior.texto(i, CTA_CONTABLE);
    const auto moneda = anterior.entero(i, ID_MONEDA);
    const auto saldo = anterior.numero(i, SALDO);
    if (!cuenta.empty() && moneda && saldo) saldos_anteriores.try_emplace({std::string(cuenta), *moneda}, *saldo);
  }
  for (const auto& f : filas) {
    const auto it = saldos_anteriores.find({f.cuenta, f.moneda});
    if (it == saldos_anteriores.end() || !f.saldo_inicial) continue;
    if (!saldos_coinciden(*f.saldo_inicial, it->second))
      h.agregar(SALDO_INICIAL_ANTERIOR, f.cuenta, formato_monto(*f.saldo_inicial), formato_monto(it->second));
  }
}

// Findings counted per file and rule, both in ascending character order.
TablaValores _resumen(const std::vector<FilaInconsistencia>& hallazgos, const MapaReglasISC& reglas) {
  TablaValores resumen;
  resumen.columnas = COLUMNAS_RESUMEN;
  struct Grupo {
    std::set<std::string> campos;
    int64_t cantidad = 0;
  };
  std::map<std::pair<std::string, std::string>, Grupo> grupos;
  std::map<std::string, std::string> primer_detalle;
  for (const auto& f : hallazgos) {
    Grupo& g = grupos[{f.archivo, f.regla}];
    const std::string_view campo = recortar(f.campo);
    if (!campo.empty()) g.campos.emplace(campo);
    ++g.cantidad;
    primer_detalle.try_emplace(f.regla, f.detalle);
  }
  for (const auto& [clave, g] : grupos) {
    const auto& [archivo, regla] = clave;
    std::string descripcion;
    if (const ReglaISC* oficial = reglas.buscar(regla)) descripcion = oficial->descripcion;
    else if (_es_propia(regla)) descripcion = _descripcion_propia(regla);
    else descripcion = primer_detalle[regla];
    std::string campos;
    for (const auto& c : g.campos) campos += (campos.empty() ? "" : ", ") + c;
    resumen.filas.push_back({archivo, regla, std::move(descripcion), std::move(campos), g.cantidad});
  }
  return resumen;
}

std::vector<Valor> _fila_cobertura(std::string_view archivo, std::string_view regla, std::string_view descripcion,
                                   std::string_view estado, int64_t registros, std::string_view motivo) {
  return {std::string(archivo), std::string(regla), std::string(descripcion),
          std::string(estado),  registros,           std::string(motivo)};
}

TablaValores _cobertura(const MapaReglasISC& reglas, const std::set<std::string>& excluidas, int64_t filas,
                        bool hay_anterior) {
  TablaValores cobertura;
  cobertura.columnas = COLUMNAS_COBERTURA;
  for (const auto& [codigo, r] : reglas) {
    const bool excluida = validacion_esta_excluida(codigo, excluidas);
    cobertura.filas.push_back(_fila_cobertura(r.archivo, codigo, r.descripcion,
                                              excluida ? ESTADO_EXCLUIDA : ESTADO_VALIDADA, excluida ? 0 : filas,
                                              excluida ? MOTIVO_EXCLUIDA : MOTIVO_OFICIAL_ISC));
  }
  for (const auto& v : VALIDACIONES_ISC_PERSONALIZADAS) {
    std::string_view estado = ESTADO_VALIDADA, motivo = MOTIVO_PROPIA_ISC;
    int64_t registros = filas;
    if (validacion_esta_excluida(v.codigo, excluidas)) {
      estado = ESTADO_EXCLUIDA, motivo = MOTIVO_EXCLUIDA, registros = 0;
    } else if (v.codigo == REGLA_CONTINUIDAD_ISC && !hay_anterior) {
      estado = ESTADO_NO_EVALUADA, motivo = MOTIVO_SIN_ISC_ANTERIOR, registros = 0;
    } else if (v.codigo == REGLA_CUADRE_ICC_ISC) {
      estado = ESTADO_NO_EVALUADA, motivo = MOTIVO_CUADRE_SIN_CREDITO, registros = 0;
    }
    cobertura.filas.push_back(_fila_cobertura(v.archivo, v.codigo, v.descripcion, estado, registros, motivo));
  }
  return cobertura;
}

// Loads one ISC_Saldos file, cleans its cells and adds its field findings.
Tabla _cargar_isc(const std::string& ruta, const EspecificacionesArchivo& especificaciones, const std::string& etiqueta,
                  std::vector<FilaInconsistencia>& estructura) {
  std::vector<std::string> columnas;
  for (const auto& e : especificaciones) columnas.push_back(e.nombre);
  ResultadoCarga carga = cargar_tabla(ruta, columnas, etiqueta, &ALIAS_CAMPOS, false, &especificaciones);
  carga.tabla.transformar_celdas([](std::string_view v) { return limpiar_texto(v); });
  estructura.insert(estructura.end(), std::make_move_iterator(carga.inconsistencias.begin()),
                    std::make_move_iterator(carga.inconsistencias.end()));
  for (const FilaInconsistencia& f : validar_datos_genericos_archivo(carga.tabla, especificaciones, etiqueta))
    estructura.push_back(f);
  return std::move(carga.tabla);
}

}  // namespace

ResultadoISC validar_isc_saldos(const Tabla* actual, const Tabla* anterior, double /*tipo_cambio_oficial*/,
                                const std::vector<FilaInconsistencia>& inconsistencias_estructura,
                                const std::set<std::string>& validaciones_excluidas) {
  const MapaReglasISC& reglas = cargar_reglas_isc();
  const VistaSaldos vista(actual);
  std::vector<FilaInconsistencia> hallazgos = inconsistencias_estructura;
  Hallazgos h(validaciones_excluidas, hallazgos);

  std::vector<FilaSaldo> filas;
  filas.reserve(vista.filas());
  for (size_t i = 0; i < vista.filas(); ++i)
    if (auto fila = _revisar_fila(vista, i, h)) filas.push_back(std::move(*fila));
  _revisar_cuentas(filas, h);
  _revisar_ecuacion(filas, h);
  if (anterior) _revisar_continuidad(filas, VistaSaldos(anterior), h);

  ResultadoISC r;
  r.resumen = _resumen(hallazgos, reglas);
  r.inconsistencias = ListaHallazgos(std::move(hallazgos));
  r.cobertura = _cobertura(reglas, validaciones_excluidas, static_cast<int64_t>(vista.filas()), anterior != nullptr);
  return r;
}

ResultadoISC validar_archivos_isc(const std::string& ruta_actual, const std::optional<std::string>& ruta_anterior,
                                  double tipo_cambio_oficial_corte,
                                  const std::optional<std::set<std::string>>& validaciones_excluidas) {
  std::set<std::string> excluidas;
  if (validaciones_excluidas)
    for (const auto& codigo : *validaciones_excluidas) {
      const std::string_view limpio = limpiar_texto(codigo);
      if (!limpio.empty()) excluidas.emplace(limpio);
    }

  const MapaEspecificaciones especificaciones = cargar_especificaciones_archivos("02");
  const auto it = especificaciones.find(std::string(CLAVE_ISC_SALDOS));
  if (it == especificaciones.end() || it->second.empty())
    throw ErrorZema("Falta la definición de isc_saldos en ValidadorZEMA/estructura.json.");

  std::vector<FilaInconsistencia> estructura;
  const Tabla actual = _cargar_isc(ruta_actual, it->second, std::string(ARCHIVO_ISC), estructura);
  std::optional<Tabla> anterior;
  if (ruta_anterior && !ruta_anterior->empty())
    anterior = _cargar_isc(*ruta_anterior, it->second, std::string(ARCHIVO_ISC_ANTERIOR), estructura);
  std::erase_if(estructura, [&](const FilaInconsistencia& f) {
    return validacion_esta_excluida(limpiar_texto(f.regla), excluidas);
  });
  return validar_isc_saldos(&actual, anterior ? &*anterior : nullptr, tipo_cambio_oficial_corte, estructura,
                            excluidas);
}

TablaValores cobertura_isc_no_seleccionado() {
  TablaValores cobertura;
  cobertura.columnas = COLUMNAS_COBERTURA;
  for (const auto& [codigo, r] : cargar_reglas_isc())
    cobertura.filas.push_back(_fila_cobertura(r.archivo, codigo, r.descripcion, ESTADO_NO_EVALUADA, 0,
                                              "No se seleccionó el archivo ISC_Saldos actual."));
  return cobertura;
}

}  // namespace zema
