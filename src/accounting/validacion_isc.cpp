/*
 * Validates an ISC_Saldos ledger balance file against the official ISC catalogue rules and two of
 * the ledger's own checks, collecting the findings in a filtered sink. VistaSaldos reads the six
 * expected columns whatever their order or letter case. _revisar_fila checks each row and keeps
 * the usable ones, and _revisar_cuentas, _revisar_ecuacion and _revisar_continuidad then run over
 * those rows in that order. validar_archivos_isc loads the current and optional previous file,
 * drops structure findings of excluded rules and calls validar_isc_saldos. That function adds the
 * structure findings first, builds the summary ordered by code and marks coverage when asked.
 */
#include "accounting/validacion_isc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "accounting/catalogo_cuentas.h"
#include "accounting/cuadre_icc_isc.h"
#include "accounting/montos.h"
#include "reference/codigos.h"
#include "coverage/cobertura.h"
#include "coverage/hallazgos.h"
#include "coverage/resumen.h"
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

// Official rules: evaluated over the rows of the current file.
constexpr Regla oficial(std::string_view codigo, std::string_view campo, std::string_view esperado) {
  // Only code, field and expected text are set, so detalle stays empty and
  // HallazgosSaldos::agregar takes the wording from the ISC catalogue.
  Regla r{codigo, campo, esperado};
  r.motivo_evaluada = MOTIVO_OFICIAL_ISC;
  return r;
}

constexpr Regla CUENTA_PRESENTE = oficial("02.001.001", "cta_contable", "Código de cuenta no vacío");
constexpr Regla MONEDA_VALIDA = oficial("02.001.002", "id_moneda", "0, 1, 2 o 3");
constexpr Regla SALDO_PRESENTE = oficial("02.001.003", "saldo", "Saldo no vacío");
constexpr Regla CUENTA_MONEDA_UNICA = oficial("02.001.004", "cta_contable, id_moneda", "Combinación única");
constexpr Regla CUENTA_EN_MUC = oficial("02.001.005", "cta_contable", "Cuenta existente en el MUC para IMF");
constexpr Regla BALANCE_CUADRADO = oficial("02.001.006", "saldo", "Σ Deudoras = Σ Acreedoras");
constexpr Regla MONEDA_INTEGRADORA = oficial("02.001.007", "id_moneda", "0");
// These two have no fixed expected text; their findings pass the computed sum as the expected
// value instead.
constexpr Regla SUMA_MONEDAS = oficial("02.001.008", "saldo", "");
constexpr Regla SUMA_SUBCUENTAS = oficial("02.001.009", "saldo", "");

// The ledger's own checks.
constexpr std::string_view DESCRIPCION_ECUACION =
    "El saldo final debe conciliar con el saldo inicial y los débitos y créditos del mes según la naturaleza de la "
    "cuenta.";
// This rule carries its own detalle, so its findings never consult the ISC catalogue.
constexpr Regla ECUACION_SALDO{.codigo = REGLA_ECUACION_SALDO_ISC,
                               .campo = "saldo",
                               .detalle = DESCRIPCION_ECUACION,
                               .motivo_evaluada = MOTIVO_PROPIA_ISC,
                               .archivo_catalogo = ARCHIVO_ISC,
                               .descripcion = DESCRIPCION_ECUACION,
                               .criterio = "El saldo se concilia con saldo_inicial, débitos y créditos según la "
                                           "naturaleza deudora o acreedora de la cuenta MUC"};
constexpr std::string_view DESCRIPCION_CONTINUIDAD =
    "El saldo inicial debe coincidir con el saldo final del período anterior para la misma cuenta y moneda.";
// Needing isc_anterior means coverage counts this rule as available only when a previous file was
// given.
constexpr Regla SALDO_INICIAL_ANTERIOR{.codigo = REGLA_CONTINUIDAD_ISC,
                                       .campo = "saldo_inicial",
                                       .detalle = DESCRIPCION_CONTINUIDAD,
                                       .necesita = {Requisito::isc_anterior},
                                       .motivo_evaluada = MOTIVO_PROPIA_ISC,
                                       .archivo_catalogo = ARCHIVO_ISC,
                                       .descripcion = DESCRIPCION_CONTINUIDAD,
                                       .criterio = "El saldo_inicial actual se compara con el saldo final del "
                                                   "ISC_Saldos anterior para la misma cuenta y moneda"};

// Positions of the six expected columns.
enum Columna { CTA_CONTABLE, ID_MONEDA, SALDO_INICIAL, CREDITOS_MES, DEBITOS_MES, SALDO };

// A table read through the six expected columns, whatever the file's own order,
// letter case or surrounding blanks of its names; a missing column reads empty.
class VistaSaldos {
public:
  explicit VistaSaldos(const Tabla* tabla) : tabla_(tabla) {
    posiciones_.fill(-1);
    if (!tabla_) return;
    // posiciones_ is filled by index e and read by Columna value, so COLUMNAS_ISC_ESPERADAS must
    // list the names in the enum's order.
    for (size_t e = 0; e < COLUMNAS_ISC_ESPERADAS.size(); ++e) {
      // The loader may add an empty column of the expected name beside the file's
      // own one (other letter case): the one holding values is the file's.
      for (size_t c = 0; c < tabla_->num_columnas(); ++c) {
        if (a_minusculas(recortar(tabla_->columnas()[c])) != COLUMNAS_ISC_ESPERADAS[e]) continue;
        // The first matching column is kept as a fallback, so a name whose columns are all empty
        // still maps to a column and reads empty cells.
        if (posiciones_[e] < 0) posiciones_[e] = static_cast<int>(c);
        // A match with any non-blank cell wins and ends the search: with columns "SALDO" (filled)
        // and "saldo" (empty), the filled one is used whichever comes first.
        if (_tiene_valores(c)) {
          posiciones_[e] = static_cast<int>(c);
          break;
        }
      }
    }
  }

  // A null table reads as zero rows, so every loop over the view does nothing.
  size_t filas() const { return tabla_ ? tabla_->num_filas() : 0; }
  // The cell's text, trimmed; empty when the column is missing.
  std::string_view texto(size_t fila, Columna columna) const {
    const int c = posiciones_[columna];
    // Position -1 marks a missing column; the text is a view into the table's cell, valid while
    // the table lives.
    return c < 0 ? std::string_view() : recortar(tabla_->celda(fila, static_cast<size_t>(c)));
  }
  std::optional<double> numero(size_t fila, Columna columna) const { return leer_numero_saldo(texto(fila, columna)); }
  // "1", "1.0" and "01" all give 1, while "1.5" or an unreadable text gives an absent currency,
  // which makes the row unusable.
  std::optional<int64_t> entero(size_t fila, Columna columna) const {
    return entero_de_numero(numero(fila, columna));
  }

private:
  // Scans every row until the first non-blank cell, so a column that is blank throughout costs a
  // full pass.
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
  // Each amount is absent when its cell is empty or not a plain number; the checks skip rows whose
  // needed amounts are absent.
  std::optional<double> saldo_inicial, creditos_mes, debitos_mes, saldo;
  bool montos_completos() const { return saldo_inicial && creditos_mes && debitos_mes && saldo; }
  // A debit-nature account grows with debits: opening 100, debits 30, credits 10 give 120, while
  // the creditor formula below gives 80.
  double esperado_deudor() const { return *saldo_inicial + *debitos_mes - *creditos_mes; }
  double esperado_acreedor() const { return *saldo_inicial + *creditos_mes - *debitos_mes; }
};

// Collects the findings of the rules that are not disabled, each with its wording:
// an official rule's from the ISC catalogue, an own check's its description.
class HallazgosSaldos {
public:
  explicit HallazgosSaldos(SalidaArchivo& salida) : salida_(salida) {}

  // Asks the sink's filter with a rule holding only the code, so exclusion is decided by code
  // alone.
  bool excluida(std::string_view codigo) const { return !salida_.hallazgos().activa(Regla{codigo}); }

  void agregar(const Regla& regla, std::string registro, std::string valor, std::string esperado) {
    // The wording is looked up even for a disabled rule, so a catalogue without the code always stops.
    const std::string detalle =
        regla.detalle.empty() ? buscar_regla_isc(regla.codigo).descripcion : std::string(regla.detalle);
    salida_.agregar(registro, regla, {.valor = std::move(valor), .esperado = std::move(esperado), .detalle = detalle});
  }
  // Uses the rule's fixed expected text, which is empty for SUMA_MONEDAS and SUMA_SUBCUENTAS.
  void agregar(const Regla& regla, std::string registro, std::string valor) {
    agregar(regla, std::move(registro), std::move(valor), std::string(regla.esperado));
  }

private:
  SalidaArchivo& salida_;
};

// The four checks of one row, in order; returns the usable row when there is one.
std::optional<FilaSaldo> _revisar_fila(const VistaSaldos& vista, size_t fila, HallazgosSaldos& h) {
  const std::string cuenta(vista.texto(fila, CTA_CONTABLE));
  const std::string n = std::to_string(fila + 1);
  // Findings name the account when there is one, else the 1-based row number: the fifth row (index
  // 4) without an account is "5".
  const std::string registro = cuenta.empty() ? n : cuenta;
  const std::optional<int64_t> moneda = vista.entero(fila, ID_MONEDA);
  if (cuenta.empty()) h.agregar(CUENTA_PRESENTE, n, "");
  // The raw cell text is reported, so an unreadable currency such as "1.5" shows as written.
  if (!es_uno_de(moneda, MONEDAS_ISC))
    h.agregar(MONEDA_VALIDA, registro, std::string(vista.texto(fila, ID_MONEDA)));
  if (vista.texto(fila, SALDO).empty()) h.agregar(SALDO_PRESENTE, registro, "");
  if (!cuenta.empty() && !cuenta_existe_isc(cuenta)) h.agregar(CUENTA_EN_MUC, registro, cuenta);
  // A whole currency outside the catalogue (for example 5) or an empty balance still yields a
  // usable row; only an empty account or an absent currency drops it from the later checks.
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
  // try_emplace keeps the first row of each currency, even when that row's balance is absent.
  std::map<int64_t, std::optional<double>> saldos;  // balance of the first row of each currency
};

// Checks over the usable rows, in order.
void _revisar_cuentas(const std::vector<FilaSaldo>& filas, HallazgosSaldos& h) {
  // 02.001.004: every row of a repeated pair, in file order.
  std::map<std::pair<std::string, int64_t>, size_t> veces;
  // Counting first means every row of a repeated pair is reported, so a pair written twice gives
  // two findings.
  for (const auto& f : filas) ++veces[{f.cuenta, f.moneda}];
  for (const auto& f : filas)
    if (veces[{f.cuenta, f.moneda}] > 1)
      h.agregar(CUENTA_MONEDA_UNICA, f.cuenta, fmt::format("{} | {}", f.cuenta, f.moneda));

  // Findings below follow text order of the accounts, so "10" comes before "9".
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
    // The currency set is ascending, so currencies 2 and 1 are listed as "1, 2".
    for (int64_t m : c.monedas) monedas += (monedas.empty() ? "" : ", ") + std::to_string(m);
    h.agregar(MONEDA_INTEGRADORA, cuenta, monedas);
  }

  // 02.001.008: the consolidated balance against the sum of the other currencies, as reported.
  for (const auto& [cuenta, c] : cuentas) {
    const auto integradora = c.saldos.find(moneda::integradora);
    // Only the first currency-0 row is compared; absent balances of the other currencies add
    // nothing. Example: 0 → 150, 1 → 100, 3 → 50 sums to 150 and matches.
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
  // Unlike saldos above, this skips balance-less currency-0 rows and takes the first one that has
  // a balance; later rows of the same account fail emplace and are ignored.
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
    // A row counts as a child only when its catalogue parent differs from itself and also has a
    // consolidated row, so grandchildren are summed under their own parent only.
    if (padre != f->cuenta && por_cuenta.count(padre)) hijas[std::string(padre)].push_back(f);
  }

  // 02.001.006: trial balance of the consolidated accounts that are not reported parents.
  double deudoras = 0.0, acreedoras = 0.0;
  for (const FilaSaldo* f : consolidadas) {
    // Reported parents are left out so their balance is not added again on top of their
    // children's.
    if (hijas.count(f->cuenta)) continue;
    std::optional<std::string_view> naturaleza = naturaleza_cuenta(f->cuenta);
    // A Variable account takes whichever equation its row satisfies: opening 100, debits 30,
    // credits 10 and balance 120 match only the debtor one, so it counts as Deudora; matching both
    // or neither counts as Acreedora. Rows with incomplete amounts are skipped.
    if (naturaleza == "Variable") {
      if (!f->montos_completos()) continue;
      const bool deudor = saldos_coinciden(*f->saldo, f->esperado_deudor());
      const bool acreedor = saldos_coinciden(*f->saldo, f->esperado_acreedor());
      naturaleza = deudor && !acreedor ? "Deudora" : "Acreedora";
    }
    // Accounts with no nature, or a nature other than these two, add to neither side.
    if (naturaleza == "Deudora") deudoras += *f->saldo;
    else if (naturaleza == "Acreedora") acreedoras += *f->saldo;
  }
  // The finding describes the whole file, so its record is "archivo" rather than an account.
  if (redondear_centavos(deudoras - acreedoras) != 0.0)
    h.agregar(BALANCE_CUADRADO, "archivo",
              fmt::format("Deudoras: {}; Acreedoras: {}", formato_monto(deudoras), formato_monto(acreedoras)));

  // 02.001.009: each parent against the sum of its reported children.
  for (const FilaSaldo* f : consolidadas) {
    const auto it = hijas.find(f->cuenta);
    if (it == hijas.end()) continue;
    double suma = 0.0;
    // Every child comes from consolidadas, which only holds rows with a balance, so the
    // dereference always has a value.
    for (const FilaSaldo* hija : it->second) suma += *hija->saldo;
    if (!saldos_coinciden(*f->saldo, suma))
      h.agregar(SUMA_SUBCUENTAS, f->cuenta, formato_monto(*f->saldo), formato_monto(suma));
  }
}

// ISC_ECUACION_SALDO: the end balance from the opening balance and the month's movements.
void _revisar_ecuacion(const std::vector<FilaSaldo>& filas, HallazgosSaldos& h) {
  // When the rule is disabled, the whole loop is skipped, including the nature lookups.
  if (h.excluida(ECUACION_SALDO.codigo)) return;
  for (const auto& f : filas) {
    if (!f.montos_completos()) continue;
    const auto naturaleza = naturaleza_cuenta(f.cuenta);
    if (!naturaleza) continue;
    // The creditor formula is the default; it covers Acreedora, any other nature text, and a
    // Variable row that does not satisfy the debtor formula.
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
void _revisar_continuidad(const std::vector<FilaSaldo>& filas, const VistaSaldos& anterior, HallazgosSaldos& h) {
  // From the previous file, only the first row of each account and currency with a readable
  // balance is kept.
  std::map<std::pair<std::string, int64_t>, double> saldos_anteriores;
  for (size_t i = 0; i < anterior.filas(); ++i) {
    const std::string_view cuenta = anterior.texto(i, CTA_CONTABLE);
    const auto moneda = anterior.entero(i, ID_MONEDA);
    const auto saldo = anterior.numero(i, SALDO);
    if (!cuenta.empty() && moneda && saldo) saldos_anteriores.try_emplace({std::string(cuenta), *moneda}, *saldo);
  }
  for (const auto& f : filas) {
    const auto it = saldos_anteriores.find({f.cuenta, f.moneda});
    // Rows with no counterpart in the previous file or with no opening balance are not checked.
    if (it == saldos_anteriores.end() || !f.saldo_inicial) continue;
    if (!saldos_coinciden(*f.saldo_inicial, it->second))
      h.agregar(SALDO_INICIAL_ANTERIOR, f.cuenta, formato_monto(*f.saldo_inicial), formato_monto(it->second));
  }
}

// Loads one ISC_Saldos file, cleans its cells and adds its field findings.
Tabla _cargar_isc(const std::string& ruta, const EspecificacionesArchivo& especificaciones, const std::string& etiqueta,
                  std::vector<FilaInconsistencia>& estructura) {
  std::vector<std::string> columnas;
  for (const auto& e : especificaciones) columnas.push_back(e.nombre);
  ResultadoCarga carga = cargar_tabla(ruta, columnas, etiqueta, &ALIAS_CAMPOS, false, &especificaciones);
  // Cells are cleaned before any check, so VistaSaldos and the field checks see the limpiar_texto
  // form.
  carga.tabla.transformar_celdas([](std::string_view v) { return limpiar_texto(v); });
  estructura.insert(estructura.end(), std::make_move_iterator(carga.inconsistencias.begin()),
                    std::make_move_iterator(carga.inconsistencias.end()));
  // Structure and field findings of both files go to the same vector, each file's under its own
  // label.
  for (const FilaInconsistencia& f : validar_datos_genericos_archivo(carga.tabla, especificaciones, etiqueta))
    estructura.push_back(f);
  return std::move(carga.tabla);
}

}  // namespace

const ReglasDeclaradas& reglas_isc_declaradas() {
  // Built once on first use; declarar_regla_cuadre adds the comparison's rule, so the list is the
  // ISC rules plus CUADRE_ICC_ISC.
  static const ReglasDeclaradas reglas = [] {
    ReglasDeclaradas r = {&CUENTA_PRESENTE, &MONEDA_VALIDA,    &SALDO_PRESENTE,  &CUENTA_MONEDA_UNICA,
                          &CUENTA_EN_MUC,   &BALANCE_CUADRADO, &MONEDA_INTEGRADORA, &SUMA_MONEDAS,
                          &SUMA_SUBCUENTAS, &SALDO_INICIAL_ANTERIOR, &ECUACION_SALDO};
    declarar_regla_cuadre(r);
    return r;
  }();
  return reglas;
}

void agregar_reglas_isc(SeguimientoCobertura& cobertura) {
  std::vector<std::array<std::string, 3>> oficiales;
  // Each official rule is passed as code, file and description, in the catalogue map's iteration
  // order.
  for (const auto& [codigo, r] : cargar_reglas_isc()) oficiales.push_back({codigo, r.archivo, r.descripcion});
  cobertura.agregar_isc(oficiales, reglas_isc_declaradas());
}

ResultadoISC validar_isc_saldos(const Tabla* actual, const Tabla* anterior, double /*tipo_cambio_oficial*/,
                                const std::vector<FilaInconsistencia>& inconsistencias_estructura,
                                const std::set<std::string>& validaciones_excluidas, SeguimientoCobertura* cobertura) {
  const MapaReglasISC& reglas = cargar_reglas_isc();
  const VistaSaldos vista(actual);
  const FiltroReglas filtro(validaciones_excluidas, reglas_isc_declaradas());
  Hallazgos sumidero(filtro);
  // The structure findings go in first, so they come before the findings of the row checks.
  sumidero.isc.anexar(std::vector<FilaInconsistencia>(inconsistencias_estructura));
  // The checks' findings charge what they take against the memory left now.
  sumidero.cargar_a(std::make_shared<PresupuestoHallazgos>("guardar las inconsistencias de sus registros"));
  SalidaArchivo salida(sumidero, Lista::isc, ARCHIVO_ISC);
  HallazgosSaldos h(salida);

  std::vector<FilaSaldo> filas;
  filas.reserve(vista.filas());
  for (size_t i = 0; i < vista.filas(); ++i)
    if (auto fila = _revisar_fila(vista, i, h)) filas.push_back(std::move(*fila));
  _revisar_cuentas(filas, h);
  _revisar_ecuacion(filas, h);
  if (anterior) _revisar_continuidad(filas, VistaSaldos(anterior), h);

  ResultadoISC r;
  std::map<std::string, std::string> descripciones;
  // Catalogue wording is added first; emplace never replaces, so declared descriptions only fill
  // codes the catalogue lacks.
  for (const auto& [codigo, regla] : reglas) descripciones.emplace(codigo, regla.descripcion);
  for (const Regla* regla : reglas_isc_declaradas())
    if (!regla->descripcion.empty()) descripciones.emplace(regla->codigo, regla->descripcion);
  r.resumen = construir_resumen({&sumidero.isc}, descripciones, OrdenResumen::por_codigo);
  // The budget is detached before the findings are moved into the result.
  sumidero.cargar_a(nullptr);
  r.inconsistencias = std::move(sumidero.isc);
  // Counts every row of the file, including rows dropped as unusable.
  r.filas = static_cast<int64_t>(vista.filas());
  if (cobertura) {
    Disponibles d;
    d.filas.emplace(ARCHIVO_COBERTURA_ISC, r.filas);
    // The previous file is what makes ISC_SALDO_INICIAL_ANTERIOR count as available.
    if (anterior) d.requisitos.insert(Requisito::isc_anterior);
    cobertura->marcar_declaradas(reglas_isc_declaradas(), d);
    cobertura->marcar_excluidas_isc(validaciones_excluidas);
  }
  return r;
}

ResultadoISC validar_archivos_isc(const std::string& ruta_actual, const std::optional<std::string>& ruta_anterior,
                                  double tipo_cambio_oficial_corte,
                                  const std::optional<std::set<std::string>>& validaciones_excluidas,
                                  SeguimientoCobertura* cobertura) {
  // Without an exclusion set, nothing is excluded.
  const std::set<std::string> excluidas = validaciones_excluidas ? codigos_limpios(*validaciones_excluidas)
                                                                 : std::set<std::string>{};

  const MapaEspecificaciones especificaciones = cargar_especificaciones_archivos("02");
  const auto it = especificaciones.find(std::string(CLAVE_ISC_SALDOS));
  if (it == especificaciones.end() || it->second.empty())
    throw ErrorZema("Falta la definición de isc_saldos en ValidadorZEMA/estructura.json.");

  std::vector<FilaInconsistencia> estructura;
  const Tabla actual = _cargar_isc(ruta_actual, it->second, std::string(ARCHIVO_ISC), estructura);
  std::optional<Tabla> anterior;
  // An empty path is treated like an absent previous file.
  if (ruta_anterior && !ruta_anterior->empty())
    anterior = _cargar_isc(*ruta_anterior, it->second, std::string(ARCHIVO_ISC_ANTERIOR), estructura);
  // Excluded structure findings are dropped here; the rule codes are cleaned with limpiar_texto
  // before matching.
  std::erase_if(estructura, [&](const FilaInconsistencia& f) {
    return validacion_esta_excluida(limpiar_texto(f.regla), excluidas);
  });
  return validar_isc_saldos(&actual, anterior ? &*anterior : nullptr, tipo_cambio_oficial_corte, estructura,
                            excluidas, cobertura);
}

}  // namespace zema
