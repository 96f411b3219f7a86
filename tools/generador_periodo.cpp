#include "generador_periodo.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace zema {

const std::vector<std::string> COLUMNAS_CREDITO_GENERADAS = {
    "cantidad_cuotas", "cantidad_prorrogas", "comision_acumulada_por_cobrar", "cuotas_vencidas",
    "dias_mora_interes", "dias_mora_principal", "fecha_otorgamiento", "fecha_vencimiento_credito",
    "id_clasificacion_credito", "id_tipo_credito", "id_credito", "id_credito_anterior", "id_destino_credito",
    "id_garantia", "id_linea", "id_modalidad_credito", "id_moneda", "id_municipio", "id_oficina",
    "id_origen_recursos", "id_periodo_cobro_interes", "id_periodo_cobro_principal", "id_sindicado",
    "id_situacion_credito", "id_tipo_agrupacion_credito", "interes_corriente", "interes_vencidos",
    "mto_adjudicacion_credito", "mto_intereses_por_vencer_030", "mto_intereses_por_vencer_060",
    "mto_intereses_por_vencer_090", "mto_intereses_por_vencer_120", "mto_intereses_por_vencer_180",
    "mto_intereses_por_vencer_360", "mto_intereses_por_vencer_mas_360", "mto_original", "mto_por_vencer_030",
    "mto_por_vencer_060", "mto_por_vencer_090", "mto_por_vencer_120", "mto_por_vencer_180", "mto_por_vencer_360",
    "mto_por_vencer_mas_360", "mto_prorrogado", "mto_saneado", "mto_vencido_015", "mto_vencido_030",
    "mto_vencido_060", "mto_vencido_090", "mto_vencido_120", "mto_vencido_180", "mto_vencido_360",
    "mto_vencido_mas_360", "observaciones", "otras_comisiones_por_cobrar", "provision", "saldo", "tasa",
    "tasa_costo_efectiva", "tasa_contrato", "tipo_cambio_oficial", "id_sector_economico", "id_met_atencion",
    "id_tipo_zona", "fecha_ultima_prorroga", "plazo_prorroga", "fecha_estado", "id_estado_credito", "cta_contable",
    "id_moneda_linea", "mto_en_mora", "id_credito_grupo", "id_analista",
};

namespace {

// Small fast deterministic generator (splitmix64).
class _Azar {
public:
  explicit _Azar(uint64_t semilla) : estado_(semilla) {}
  uint64_t siguiente() {
    uint64_t z = (estado_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Whole number in [minimo, maximo].
  int64_t entre(int64_t minimo, int64_t maximo) {
    return minimo + static_cast<int64_t>(siguiente() % static_cast<uint64_t>(maximo - minimo + 1));
  }
  bool probabilidad(int por_mil) { return entre(0, 999) < por_mil; }

private:
  uint64_t estado_;
};

// Output buffer written to the file in large blocks.
class _Salida {
public:
  explicit _Salida(std::FILE* f) : f_(f) { texto_.reserve(kBloque + 4096); }
  ~_Salida() = default;
  void texto(std::string_view s) { texto_.append(s); }
  void caracter(char c) { texto_.push_back(c); }
  void entero(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    texto_.append(buf, static_cast<size_t>(r.ptr - buf));
  }
  // Whole number with at least `ancho` digits (leading zeros).
  void entero_ancho(int64_t v, int ancho) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (int i = static_cast<int>(r.ptr - buf); i < ancho; ++i) texto_.push_back('0');
    texto_.append(buf, static_cast<size_t>(r.ptr - buf));
  }
  // Fixed-point number given in units of 10^-decimales.
  void fijo(int64_t unidades, int decimales) {
    if (unidades < 0) {
      texto_.push_back('-');
      unidades = -unidades;
    }
    int64_t escala = 1;
    for (int i = 0; i < decimales; ++i) escala *= 10;
    entero(unidades / escala);
    texto_.push_back('.');
    entero_ancho(unidades % escala, decimales);
  }
  void fin_linea() {
    texto_.push_back('\n');
    if (texto_.size() >= kBloque) vaciar();
  }
  void vaciar() {
    if (!texto_.empty() && std::fwrite(texto_.data(), 1, texto_.size(), f_) != texto_.size())
      throw std::runtime_error("No se pudo escribir el archivo generado.");
    texto_.clear();
  }

private:
  static constexpr size_t kBloque = size_t{1} << 20;
  std::FILE* f_;
  std::string texto_;
};

// Date yyyymmdd of a day count since 1970-01-01 (proleptic Gregorian).
int64_t _fecha(int64_t dias) {
  dias += 719468;
  const int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const int64_t doe = dias - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  return y * 10000 + m * 100 + d;
}

constexpr int64_t kCorte = 19753;  // 2024-01-31 as days since 1970-01-01

constexpr std::array<std::string_view, 8> kObservaciones = {
    "Sin observaciones",        "Cliente al día",          "Pago parcial; revisar saldo",
    "Crédito \"preferente\"",   "Reestructurado en 2023", "Garantía prendaria, vehículo",
    "Visita de seguimiento",    "",
};

// Writes the file to a temporary name beside `destino` and renames it at the end.
template <typename F>
std::filesystem::path _escribir_atomico(const std::filesystem::path& destino, F&& escribir) {
  const std::filesystem::path temporal = destino.string() + ".tmp";
  std::FILE* f = std::fopen(temporal.c_str(), "wb");
  if (!f) throw std::runtime_error("No se pudo crear " + temporal.string() + ".");
  try {
    _Salida salida(f);
    escribir(salida);
    salida.vaciar();
  } catch (...) {
    std::fclose(f);
    std::filesystem::remove(temporal);
    throw;
  }
  if (std::fclose(f) != 0) {
    std::filesystem::remove(temporal);
    throw std::runtime_error("No se pudo cerrar " + temporal.string() + ".");
  }
  std::filesystem::rename(temporal, destino);
  return destino;
}

// One credit line in the column order of COLUMNAS_CREDITO_GENERADAS.
void _fila_credito(_Salida& s, _Azar& azar, size_t i) {
  const int64_t cuotas = azar.entre(1, 60);
  const int64_t otorgamiento = kCorte - azar.entre(30, 1800);
  const int64_t vencimiento = otorgamiento + cuotas * 30 + azar.entre(0, 15);
  const bool en_mora = azar.probabilidad(120);
  const int64_t dias_mora = en_mora ? azar.entre(1, 400) : 0;
  const int64_t original = azar.entre(500, 5'000'000) * 100;  // cents
  const int64_t saldo = original * azar.entre(5, 100) / 100;
  const int64_t vencido = en_mora ? saldo * azar.entre(5, 60) / 100 : 0;
  const int64_t por_vencer = saldo - vencido;
  // Spread the current balance over seven buckets and the overdue over eight.
  int64_t cubetas_pv[7] = {}, cubetas_v[8] = {};
  int64_t resto = por_vencer;
  for (int k = 0; k < 6; ++k) resto -= (cubetas_pv[k] = resto * azar.entre(0, 40) / 100);
  cubetas_pv[6] = resto;
  const int cubeta_mora = dias_mora <= 15 ? 0 : dias_mora <= 30 ? 1 : dias_mora <= 60 ? 2 : dias_mora <= 90 ? 3
                          : dias_mora <= 120 ? 4 : dias_mora <= 180 ? 5 : dias_mora <= 360 ? 6 : 7;
  cubetas_v[cubeta_mora] = vencido;
  const int64_t tasa = azar.entre(80'000, 360'000);  // 8.0000 % to 36.0000 %, four decimals
  const int64_t interes = saldo * tasa / 1'000'000 / 12;
  const bool prorrogado = azar.probabilidad(50);
  const int64_t clasificacion = dias_mora == 0 ? 1 : dias_mora <= 30 ? 2 : dias_mora <= 60 ? 3 : dias_mora <= 90 ? 4 : 5;
  const int64_t moneda = azar.probabilidad(700) ? 1 : azar.entre(2, 3);
  const std::string_view observacion = kObservaciones[static_cast<size_t>(azar.entre(0, kObservaciones.size() - 1))];

  auto campo = [&](size_t columna) {
    switch (columna) {
      case 0: s.entero(cuotas); break;
      case 1: s.entero(prorrogado ? azar.entre(1, 2) : 0); break;
      case 2: s.fijo(azar.entre(0, 50'000), 2); break;
      case 3: s.entero(en_mora ? 1 + dias_mora / 30 : 0); break;
      case 4: case 5: s.entero(dias_mora); break;
      case 6: s.entero(_fecha(otorgamiento)); break;
      case 7: s.entero(_fecha(vencimiento)); break;
      case 8: s.entero(clasificacion); break;
      case 9: s.entero(azar.entre(1, 4)); break;
      case 10: s.texto("\"CR"); s.entero_ancho(static_cast<int64_t>(i + 1), 10); s.caracter('"'); break;
      case 11:
        s.caracter('"');
        if (prorrogado) { s.texto("CR"); s.entero_ancho(static_cast<int64_t>(i + 5'000'000), 10); }
        s.caracter('"');
        break;
      case 12: s.entero(azar.entre(100, 999)); break;
      case 13: s.entero(azar.entre(1, 6)); break;
      case 14: s.texto("\"LN"); s.entero_ancho(azar.entre(1, 5000), 6); s.caracter('"'); break;
      case 15: s.entero(azar.entre(1, 3)); break;
      case 16: case 69: s.entero(moneda); break;
      case 17: s.entero_ancho(azar.entre(101, 1799), 4); break;
      case 18: s.entero(azar.entre(1, 25)); break;
      case 19: s.entero(azar.entre(1, 3)); break;
      case 20: case 21: s.entero(azar.entre(1, 6)); break;
      case 22: s.entero(azar.probabilidad(20) ? 1 : 0); break;
      case 23: s.entero(en_mora ? 2 : 1); break;
      case 24: s.entero(azar.entre(1, 4)); break;
      case 25: s.fijo(interes, 2); break;
      case 26: s.fijo(en_mora ? interes * azar.entre(1, 6) : 0, 2); break;
      case 27: s.fijo(0, 2); break;
      case 28: case 29: case 30: case 31: case 32: case 33: case 34:
        s.fijo(interes * (columna - 27) / 7, 2);
        break;
      case 35: s.fijo(original, 2); break;
      case 36: case 37: case 38: case 39: case 40: case 41: case 42: s.fijo(cubetas_pv[columna - 36], 2); break;
      case 43: s.fijo(prorrogado ? saldo : 0, 2); break;
      case 44: s.fijo(0, 2); break;
      case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52:
        s.fijo(cubetas_v[columna - 45], 2);
        break;
      case 53:
        s.caracter('"');
        for (const char c : observacion) {
          s.caracter(c);
          if (c == '"') s.caracter('"');
        }
        s.caracter('"');
        break;
      case 54: s.fijo(azar.entre(0, 20'000), 2); break;
      case 55: s.fijo(saldo * (clasificacion == 1 ? 1 : clasificacion * 10) / 100, 2); break;
      case 56: s.fijo(saldo, 2); break;
      case 57: case 59: s.fijo(tasa, 4); break;
      case 58: s.fijo(tasa + azar.entre(0, 30'000), 4); break;
      case 60: s.fijo(366'243, 4); break;
      case 61: s.entero(azar.entre(1, 20)); break;
      case 62: s.entero(azar.entre(1, 3)); break;
      case 63: s.entero(azar.entre(1, 2)); break;
      case 64: if (prorrogado) s.entero(_fecha(kCorte - azar.entre(1, 300))); break;
      case 65: s.entero(prorrogado ? azar.entre(1, 12) : 0); break;
      case 66: s.entero(_fecha(kCorte - azar.entre(0, 60))); break;
      case 67: s.entero(en_mora ? 3 : 1); break;
      case 68:
        s.texto(moneda == 1 ? "\"14010101" : "\"14010201");
        s.entero_ancho(azar.entre(1, 99), 2);
        s.caracter('"');
        break;
      case 70: s.fijo(vencido, 2); break;
      case 71:
        s.caracter('"');
        if (azar.probabilidad(100)) { s.texto("GR"); s.entero_ancho(azar.entre(1, 20'000), 7); }
        s.caracter('"');
        break;
      case 72: s.texto("\"AN"); s.entero_ancho(azar.entre(1, 400), 4); s.caracter('"'); break;
      default: break;
    }
  };
  for (size_t c = 0; c < COLUMNAS_CREDITO_GENERADAS.size(); ++c) {
    if (c) s.caracter('|');
    campo(c);
  }
  s.fin_linea();
}

}  // namespace

std::filesystem::path escribir_icc_credito(const OpcionesPeriodo& opciones) {
  return _escribir_atomico(opciones.carpeta / "ICC_Credito.txt", [&](_Salida& s) {
    for (size_t c = 0; c < COLUMNAS_CREDITO_GENERADAS.size(); ++c) {
      if (c) s.caracter('|');
      s.texto(COLUMNAS_CREDITO_GENERADAS[c]);
    }
    s.fin_linea();
    _Azar azar(opciones.semilla);
    for (size_t i = 0; i < opciones.creditos; ++i) _fila_credito(s, azar, i);
  });
}

std::vector<std::filesystem::path> generar_periodo(const OpcionesPeriodo& opciones) {
  std::filesystem::create_directories(opciones.carpeta);
  return {escribir_icc_credito(opciones)};
}

}  // namespace zema
