#include "rules/periodo_anterior.h"

#include "intake/conversiones.h"
#include "rules/entorno.h"

namespace zema {

void declarar_reglas_periodo_anterior(ReglasDeclaradas&) {}

IndicePeriodoAnterior construir_indice_periodo_anterior(const VistaCredito&, const Tabla* anterior,
                                                        const EspecificacionesArchivo* especificacion_credito) {
  IndicePeriodoAnterior indice;
  if (especificacion_credito)
    for (const auto& campo : *especificacion_credito)
      for (size_t i = 0; i < NUM_COLUMNAS_CREDITO; ++i)
        if (NOMBRES_COLUMNAS_CREDITO[i] == campo.nombre)
          indice.campo_numerico[i] = campo.tipo_dato == "int" || campo.tipo_dato == "numeric";
  if (anterior) indice.anterior.emplace(*anterior);
  return indice;
}

std::optional<std::string> decimal_exacto(std::string_view texto) {
  std::string t;
  for (char c : texto)
    if (c != ',') t.push_back(c);
  if (!leer_decimal(t)) return std::nullopt;
  // Collect sign, digits and exponent exactly, without passing through a double.
  size_t i = 0;
  bool negativo = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
  std::string digitos;
  long long exponente = 0;
  bool en_decimales = false;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.') en_decimales = true;
    else if (t[i] >= '0' && t[i] <= '9') {
      digitos.push_back(t[i]);
      if (en_decimales) --exponente;
    }
  }
  if (i < t.size()) {
    ++i;
    bool exp_negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negativo = t[i++] == '-';
    long long e = 0;
    for (; i < t.size(); ++i)
      if (t[i] >= '0' && t[i] <= '9' && e < 1000000000LL) e = e * 10 + (t[i] - '0');
    exponente += exp_negativo ? -e : e;
  }
  const size_t primero = digitos.find_first_not_of('0');
  if (primero == std::string::npos) return std::string("0");
  digitos.erase(0, primero);
  while (digitos.back() == '0') {
    digitos.pop_back();
    ++exponente;
  }
  return (negativo ? "-" : "") + digitos + "E" + std::to_string(exponente);
}

ValorComparable valor_comparable_periodo(const IndicePeriodoAnterior& indice, ColCredito campo,
                                         std::string_view valor) {
  const std::string texto(limpiar_texto(valor));
  if (indice.campo_numerico[static_cast<size_t>(campo)])
    if (auto d = decimal_exacto(texto)) return ValorComparable{true, *d};
  return ValorComparable{false, texto};
}

std::string describir_valores_contractuales(std::string_view etiqueta, const VistaCredito& vista, size_t fila,
                                            const std::vector<ColCredito>& columnas) {
  std::string r(etiqueta);
  r += ": ";
  for (size_t i = 0; i < columnas.size(); ++i) {
    if (i) r += "; ";
    const std::string_view v = limpiar_texto(vista.texto(fila, columnas[i]));
    r += nombre_columna(columnas[i]);
    r += '=';
    if (v.empty()) r += "\"\"";
    else r += v;
  }
  return r;
}

void pasada_periodo_anterior(const EntornoReglas&, Hallazgos&) {}

}  // namespace zema
