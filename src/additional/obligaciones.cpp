// The lender's funding obligations (ICC_Obligacion, rules 01.006.xxx), their
// cancellation and their continuity with the previous period.
#include <cmath>
#include <unordered_map>

#include "accounting/catalogo_cuentas.h"
#include "additional/icc_reglas_adicionales.h"
#include "nucleo/conversiones.h"
#include "reference/codigos.h"

namespace zema {

namespace {

using namespace adicionales;

constexpr std::string_view ARCHIVO = "ICC_Obligacion";

// Nine catalogue rules checked over the whole table before the row loop; 01.006.021 reads
// id_pais_residencia against the id_pais catalogue.
constexpr Regla CATALOGOS[] = {
    regla_catalogo("01.006.001", "id_moneda", "id_moneda"),
    regla_catalogo("01.006.002", "id_garantia", "id_garantia"),
    regla_catalogo("01.006.003", "id_periodo_cobro_interes", "id_periodo_cobro_interes"),
    regla_catalogo("01.006.004", "id_periodo_cobro_principal", "id_periodo_cobro_principal"),
    regla_catalogo("01.006.005", "id_tipo_fondo", "id_tipo_fondo"),
    regla_catalogo("01.006.006", "id_origen_fondo", "id_origen_fondo"),
    regla_catalogo("01.006.007", "id_situacion_obligacion", "id_situacion_obligacion"),
    regla_catalogo("01.006.021", "id_pais_residencia", "id_pais"),
    con_criterio(regla_catalogo("01.006.022", "id_tipo_persona", "id_tipo_persona_juridica"),
                 "id_tipo_persona de ICC_Obligacion se valida contra id_tipo_persona_juridica, según la estructura del archivo"),
};

// Compared with the sum of every mto_por_vencer_ column plus mto_principal_vencido, within
// TOLERANCIA.
constexpr Regla SALDO_TRAMOS{"01.006.008", "saldo"};  // the sum of the buckets, two decimals
constexpr Regla PROPIETARIO{"01.006.009", "propietario", "Nombre no vacío con caracteres válidos"};
constexpr Regla NOMBRE_FONDO{"01.006.010", "nombre_fondo", "Nombre no vacío con caracteres válidos"};
constexpr Regla SOLICITADO{"01.006.011", "mto_solicitado", "> 0"};
constexpr Regla APROBADO{"01.006.012", "mto_aprobado", "> 0"};
constexpr Regla FECHA_OTORGAMIENTO{"01.006.013", "fecha_otorgamiento", "Fecha yyyymmdd válida"};
constexpr Regla FECHA_VENCIMIENTO{"01.006.014", "fecha_vcto", "Fecha yyyymmdd válida"};
constexpr Regla VENCIMIENTO_POSTERIOR{"01.006.015", "fecha_vcto"};  // ">= {fecha_otorgamiento}"
constexpr Regla TASA{"01.006.016", "tasa_contrato", ">= 0"};
// Declared as needing the transaction file, with a note that without it a zero balance cannot be
// matched to a cancellation; a negative balance is still reported without it.
constexpr Regla SALDO_NEGATIVO{
    "01.006.017", "saldo", ">= 0; cero únicamente durante la cancelación", {},
    {Requisito::transacciones, true,
     "Sin ICC_Trx_Obligaciones no se puede comprobar si un saldo cero corresponde a una cancelación del período."}};
constexpr Regla CUOTAS{"01.006.018", "cantidad_cuotas", "> 0"};
constexpr Regla OBLIGACION_UNICA{"01.006.019", "id_obligacion", "Identificador único"};
constexpr Regla SUBORDINADA{"01.006.020", "subordinada", "0 o 1"};
// An own rule with no official code, reported through error_personalizado when a zero balance has
// no positive payment among the month's movements.
constexpr Regla CANCELADA_SIN_PAGO = propia({"OBLIGACION_CANCELADA_SIN_PAGO", "saldo", "Saldo 0 respaldado por pagos del mes",
                                   "Una obligación con saldo cero debe incluir el pago de cancelación del periodo."}, "ICC_Obligacion",
    "Una obligación cancelada debe incluir el pago del período.",
    "Una obligación con saldo cero debe incluir el pago de cancelación del mes");
// Declared as needing both the previous obligation file and the current transaction file; the code
// checks it only inside the previous-period pass and only with transactions.
constexpr Regla SALDO_PERIODO = con_criterio({"01.006.023", "saldo", {}, {}, {Requisito::obligacion_anterior},
                              {Requisito::transacciones}},
    "La ecuación de saldo mensual requiere ICC_Obligacion anterior e ICC_Trx_Obligaciones actual");  // the expected balance, two decimals
// Needs only the previous file; its evaluation base is the count of distinct obligations present
// in both periods.
constexpr Regla MISMO_PROPIETARIO{
    "01.006.025", "propietario", {}, {}, {Requisito::obligacion_anterior}};  // the previous owner; over the obligations of both periods
// Own rule for an obligation whose balance was zero in the previous period and is still reported
// with zero now.
constexpr Regla CANCELADA_ANTES = propia({"OBLIGACION_CANCELADA_PERIODO_ANTERIOR", "id_obligacion", "No reportar nuevamente",
                                "La obligación ya fue cancelada en el periodo anterior."}, "ICC_Obligacion",
    "Una obligación cancelada anteriormente no debe volver a reportarse.");
// Own rule, used by the continuity pass and by validar_obligaciones_sin_archivo_actual for
// previous obligations with a balance above zero that are not listed now.
constexpr Regla NO_REPORTADA = propia({"OBLIGACION_NO_REPORTADA", "id_obligacion", "Obligación presente en el periodo actual",
                             "Una obligación con saldo anterior debe continuar reportándose; si fue cancelada, debe "
                             "aparecer con saldo cero."}, "ICC_Obligacion",
    "Una obligación con saldo anterior debe continuar o cerrar en cero.",
    "Una obligación con saldo en el periodo anterior debe continuar o reportarse con saldo cero en "
    "el periodo actual");
constexpr Regla CUENTA{"01.006.024", "cta_contable", "Cuenta de último nivel existente en el MUC"};

// 01.006.008 to 01.006.020, the checks of each row.
constexpr const Regla* POR_FILA[] = {&SALDO_TRAMOS,  &PROPIETARIO,      &NOMBRE_FONDO,
                                               &SOLICITADO,    &APROBADO,         &FECHA_OTORGAMIENTO,
                                               &FECHA_VENCIMIENTO, &VENCIMIENTO_POSTERIOR, &TASA,
                                               &SALDO_NEGATIVO, &CUOTAS,          &OBLIGACION_UNICA,
                                               &SUBORDINADA};

// Amounts that must be positive (each rule's campo), in the order they are checked.
constexpr const Regla* POSITIVOS[] = {&SOLICITADO, &APROBADO, &CUOTAS};

// Any column whose name starts with this is a not-yet-due bucket; how many there are depends on
// the file.
constexpr std::string_view PREFIJO_POR_VENCER = "mto_por_vencer_";
// Margin for amount comparisons in either direction: 1000.01 matches 1000, 1000.02 does not.
constexpr double TOLERANCIA = 0.01;

// A balance counts as zero within TOLERANCIA; the row loop tests saldo < 0 first, so -0.005 is
// reported as negative, not as zero.
bool _es_cero(double saldo) { return std::abs(saldo) <= TOLERANCIA; }

// What an obligation moved in the cut-off month.
struct Movimientos {
  double pagos = 0.0;          // principal of type-1 movements
  double desembolsos = 0.0;    // principal of type-2 movements
  // Kept apart from pagos because payments can offset: payments of 100 and -100 sum to 0 yet still
  // set this flag.
  bool pago_positivo = false;  // some type-1 movement with principal above 0
};

// The month's movements of every obligation, by identifier. With a cut-off date
// and a `fecha` column, only movements dated in the cut-off year and month count.
std::unordered_map<std::string_view, Movimientos> _movimientos_del_periodo(const Tabla& trx,
                                                                           std::optional<Fecha> fecha_corte) {
  // Keys are string_views onto text the map does not own, taken from the transaction table's
  // cells.
  std::unordered_map<std::string_view, Movimientos> r;
  const Columna id_obligacion(trx, "id_obligacion"), fecha(trx, "fecha"), tipo(trx, "id_tipo_movimiento"),
      monto(trx, "mto_mto_principal");
  // Without an id_obligacion column no movement can be attributed, so every obligation is treated
  // as having none.
  if (!id_obligacion.existe()) return r;
  // Without a cut-off date or a fecha column every row counts, whatever its date.
  const bool filtrar = fecha_corte && fecha.existe();
  for (size_t fila = 0; fila < trx.num_filas(); ++fila) {
    if (filtrar) {
      const auto f = fecha_celda(fecha(fila));
      // When filtering, a row whose date does not parse is dropped together with those of other
      // months.
      if (!f || f->year() != fecha_corte->year() || f->month() != fecha_corte->month()) continue;
    }
    Movimientos& m = r[texto_celda(id_obligacion(fila))];
    const auto t = entero_celda(tipo(fila));
    const double principal = decimal_celda(monto(fila));
    // Movement types other than payment and disbursement are read but add nothing.
    if (t == tipo_trx_obligacion::pago) {
      m.pagos += principal;
      m.pago_positivo = m.pago_positivo || principal > 0;
    } else if (t == tipo_trx_obligacion::desembolso) {
      m.desembolsos += principal;
    }
  }
  return r;
}

// The previous period's obligations by identifier: the first position of each and its last row.
struct Anterior {
  std::vector<std::string_view> orden;
  std::unordered_map<std::string_view, size_t> fila;
};

Anterior _indexar_anterior(const Tabla& anterior) {
  Anterior a;
  const Columna id(anterior, "id_obligacion");
  for (size_t f = 0; f < anterior.num_filas(); ++f) {
    const std::string_view oid = texto_celda(id(f));
    if (oid.empty()) continue;
    // insert_or_assign overwrites, so fila keeps each identifier's last row, while orden grows
    // only on first sight; example: rows A, B, A give orden A, B and fila A→2, B→1. Blank
    // identifiers are left out of both.
    if (a.fila.insert_or_assign(oid, f).second) a.orden.push_back(oid);
  }
  return a;
}

}  // namespace

// Declaration order: the nine catalogue rules, the thirteen per-row rules, then the six
// cross-period and account rules.
void declarar_reglas_obligaciones(ReglasDeclaradas& reglas) {
  declarar(reglas, CATALOGOS);
  for (const Regla* r : POR_FILA) reglas.push_back(r);
  for (const Regla* r : {&CANCELADA_SIN_PAGO, &SALDO_PERIODO, &MISMO_PROPIETARIO, &CANCELADA_ANTES, &NO_REPORTADA,
                         &CUENTA})
    reglas.push_back(r);
}

// Runs catalogue rules, per-row checks, duplicate identifiers, continuity with df_anterior when
// given, and finally the account check; findings come out in that order.
void validar_obligaciones(const Tabla& tabla, const CatalogosLocales& catalogos, Hallazgos& hallazgos,
                          const Tabla* df_anterior, const Tabla* df_transacciones, std::optional<Fecha> fecha_corte) {
  SalidaAdicional s(hallazgos, ARCHIVO);
  const size_t n = tabla.num_filas();
  const Columna id_obligacion(tabla, "id_obligacion");
  const auto registro = [&](size_t fila) { return registro_fila(id_obligacion, fila); };

  for (const Regla& c : CATALOGOS) marcar_catalogo(tabla, c, id_obligacion, catalogos, s);

  std::vector<Columna> por_vencer;
  for (const std::string& c : tabla.columnas())
    if (c.starts_with(PREFIJO_POR_VENCER)) por_vencer.emplace_back(tabla, c);
  const Columna saldo_c(tabla, "saldo"), vencido(tabla, "mto_principal_vencido"), propietario(tabla, "propietario"),
      nombre_fondo(tabla, "nombre_fondo"), otorgamiento(tabla, "fecha_otorgamiento"), vcto(tabla, "fecha_vcto"),
      tasa(tabla, "tasa_contrato"), subordinada(tabla, "subordinada");
  std::vector<Columna> positivos;
  // One column per entry of POSITIVOS, in the same order, so index i of both refers to the same
  // rule.
  for (const Regla* r : POSITIVOS) positivos.emplace_back(tabla, r->campo);
  // Computed once and shared by the zero-balance check and the balance equation; empty when no
  // transaction table is given.
  const auto movimientos =
      df_transacciones ? _movimientos_del_periodo(*df_transacciones, fecha_corte)
                       : std::unordered_map<std::string_view, Movimientos>();

  for (size_t fila = 0; fila < n; ++fila) {
    const double saldo = decimal_celda(saldo_c(fila));
    double tramos = 0.0;
    // Example: buckets 600 and 300 plus 100 overdue give 1000; a saldo of 1000.01 passes, 1000.02
    // is reported with the formatted 1000 as expected.
    for (const Columna& c : por_vencer) tramos += decimal_celda(c(fila));
    tramos += decimal_celda(vencido(fila));
    if (std::abs(saldo - tramos) > TOLERANCIA)
      s.error(registro(fila), SALDO_TRAMOS, texto_numero(saldo), formato_monto(tramos));
    if (!nombre_valido(propietario(fila))) s.error(registro(fila), PROPIETARIO, propietario(fila));
    if (!nombre_valido(nombre_fondo(fila))) s.error(registro(fila), NOMBRE_FONDO, nombre_fondo(fila));
    for (size_t i = 0; i < std::size(POSITIVOS); ++i) {
      const std::string_view celda = positivos[i](fila);
      // Zero is rejected as well as negatives, so cantidad_cuotas 0 is a finding.
      if (decimal_celda(celda) <= 0) s.error(registro(fila), *POSITIVOS[i], celda);
    }
    // Negative and zero balances are exclusive cases; zero is judged only when a transaction table
    // was passed, since otherwise no payment can be looked up.
    if (saldo < 0) {
      s.error(registro(fila), SALDO_NEGATIVO, saldo_c(fila));
    } else if (_es_cero(saldo) && df_transacciones) {
      // A zero balance is a cancellation: the month must hold its payment.
      const auto it = movimientos.find(texto_celda(id_obligacion(fila)));
      // Reported when the obligation has no movements in the month, or none of its payments had
      // principal above 0.
      if (it == movimientos.end() || !it->second.pago_positivo)
        s.error_personalizado(registro(fila), CANCELADA_SIN_PAGO, std::string(saldo_c(fila)));
    }
    const auto fecha_otorgamiento = fecha_celda(otorgamiento(fila));
    const auto fecha_vcto = fecha_celda(vcto(fila));
    if (!fecha_otorgamiento) s.error(registro(fila), FECHA_OTORGAMIENTO, otorgamiento(fila));
    if (!fecha_vcto) s.error(registro(fila), FECHA_VENCIMIENTO, vcto(fila));
    // Compared only when both dates parsed; a bad date is already reported above. Maturity on the
    // grant day passes.
    if (fecha_otorgamiento && fecha_vcto && *fecha_vcto < *fecha_otorgamiento)
      s.error(registro(fila), VENCIMIENTO_POSTERIOR, vcto(fila), ">= " + texto_yyyymmdd(*fecha_otorgamiento));
    if (decimal_celda(tasa(fila)) < 0) s.error(registro(fila), TASA, tasa(fila));
    const auto sub = entero_celda(subordinada(fila));
    // entero_celda yields an optional, so a blank or non-integer cell compares unequal to both 0
    // and 1 and is reported.
    if (sub != 0 && sub != 1) s.error(registro(fila), SUBORDINADA, subordinada(fila));
  }

  if (id_obligacion.existe())
    for (const size_t fila : filas_duplicadas(tabla, {id_obligacion}))
      s.error(registro(fila), OBLIGACION_UNICA, id_obligacion(fila));

  // Continuity with the previous period.
  if (df_anterior) {
    const Anterior anterior = _indexar_anterior(*df_anterior);
    const Columna saldo_anterior(*df_anterior, "saldo"), propietario_anterior(*df_anterior, "propietario");

    ConjuntoTextos actuales;
    size_t en_ambos = 0;
    for (size_t fila = 0; fila < n; ++fila) {
      const std::string_view oid = texto_celda(id_obligacion(fila));
      // Counts distinct non-blank current identifiers that also exist in the previous period;
      // example: current A, A, B, C and previous A, C, D give 2.
      if (!oid.empty() && actuales.emplace(oid).second && anterior.fila.contains(oid)) ++en_ambos;
    }
    s.evaluada_sobre(MISMO_PROPIETARIO, static_cast<int64_t>(en_ambos));

    // Walks every row, repeated identifiers included, so a duplicated obligation is compared once
    // per row.
    for (size_t fila = 0; fila < n; ++fila) {
      const std::string_view oid = texto_celda(id_obligacion(fila));
      const auto previa = anterior.fila.find(oid);
      const bool existia = previa != anterior.fila.end();
      // An obligation new this period starts from 0, so its whole balance must come from the
      // month's disbursements less payments.
      const double saldo_previo = existia ? decimal_celda(saldo_anterior(previa->second)) : 0.0;
      double pagos = 0.0, desembolsos = 0.0;
      if (const auto m = movimientos.find(oid); m != movimientos.end()) {
        pagos = m->second.pagos;
        desembolsos = m->second.desembolsos;
      }
      const double saldo = decimal_celda(saldo_c(fila));
      if (df_transacciones) {
        // Example: previous 1000, disbursements 200, payments 300 give 900; a reported 900.50 is
        // off by 0.50 and is reported, with the formatted 900 as expected.
        const double esperado = saldo_previo + desembolsos - pagos;
        if (std::abs(saldo - esperado) > TOLERANCIA)
          s.error(registro(fila), SALDO_PERIODO, texto_numero(saldo), formato_monto(esperado));
      }
      if (existia) {
        const std::string_view dueno = texto_celda(propietario(fila));
        const std::string_view dueno_previo = texto_celda(propietario_anterior(previa->second));
        if (dueno != dueno_previo) s.error(registro(fila), MISMO_PROPIETARIO, dueno, std::string(dueno_previo));
        // Both balances within TOLERANCIA of zero: the obligation was already closed and is being
        // reported again.
        if (_es_cero(saldo_previo) && _es_cero(saldo))
          s.error_personalizado(registro(fila), CANCELADA_ANTES, std::string(oid));
      }
    }

    // Obligations with a balance last month that the month no longer lists.
    for (const std::string_view oid : anterior.orden) {
      // actuales holds only non-blank current identifiers, and orden never holds blank ones.
      if (actuales.contains(oid)) continue;
      // Uses the balance of the identifier's last previous row and requires it strictly above 0,
      // without TOLERANCIA; zero or negative balances are not reported.
      if (decimal_celda(saldo_anterior(anterior.fila.at(oid))) > 0)
        s.error_personalizado(std::string(oid), NO_REPORTADA, std::string(oid));
    }
  }

  // Runs after the continuity pass, so account findings follow the cross-period ones.
  const Columna cta_contable(tabla, "cta_contable");
  for (size_t fila = 0; fila < n; ++fila)
    if (!cuenta_existe_muc(texto_celda(cta_contable(fila)))) s.error(registro(fila), CUENTA, cta_contable(fila));
}

// Each previous row is looked at alone, with no indexing, so an identifier listed on two rows with
// a balance is reported twice.
void validar_obligaciones_sin_archivo_actual(const Tabla& anterior, Hallazgos& hallazgos) {
  SalidaAdicional s(hallazgos, ARCHIVO);
  const Columna saldo(anterior, "saldo"), id_obligacion(anterior, "id_obligacion");
  for (size_t fila = 0; fila < anterior.num_filas(); ++fila) {
    // Rows whose balance a_decimal does not read as above zero are skipped.
    if (!(a_decimal(saldo(fila)) > 0)) continue;
    // The registro_fila text serves both as the record and as the reported value; the last
    // argument is the expected text shown with the finding.
    const std::string id = registro_fila(id_obligacion, fila);
    s.error_personalizado(id, NO_REPORTADA, id, "Archivo ICC_Obligacion actual con la obligación reportada");
  }
}

}  // namespace zema
