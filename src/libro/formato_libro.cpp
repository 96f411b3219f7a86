#include "libro/formato_libro.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "nucleo/conversiones.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

using Grupos = std::vector<std::vector<std::string>>;

// Notes written above the informative tables.
const std::vector<std::pair<std::string, std::string>> NOTAS_HOJAS = {
    {"Clasif_Provision",
     "Tabla de validación de clasificación, intereses por cobrar y provisión de cartera."},
    {"Situacion_Estado",
     "Resumen operativo del archivo. Esta pestaña no valida ni genera inconsistencias; las "
     "validaciones se reportan en Resumen y en las pestañas de inconsistencias."},
    {"Cuadre_ICC_ISC",
     "Comparativo regulatorio entre ICC_Credito, ICC_Obligacion e ISC_Saldos en moneda integradora "
     "(0). Cartera y obligaciones ICC se convierten a córdobas; el saldo ISC moneda 0 se toma "
     "directamente como fue reportado, sin conversión. La diferencia es Datos Cartera menos Datos "
     "Contables."},
    {"Catalogo_Cuentas",
     "Catálogo de cuentas MUC a modo informativo. La serie anual de créditos saneados 820402 se "
     "limita al año de la fecha de corte."},
    {"Cobertura",
     "Estado de cobertura de las reglas ICC junto con sus criterios, configuraciones y "
     "limitaciones. Las filas con estado Informativa documentan el alcance y no generan "
     "inconsistencias."},
};
const char* const NOTA_EXCLUIDAS_CON_FILAS =
    "Comparaciones mensuales no ejecutadas por falta de su archivo del período anterior. Son "
    "controles omitidos, no inconsistencias de los datos del período actual.";
const char* const NOTA_EXCLUIDAS_SIN_FILAS =
    "No se excluyeron comparaciones mensuales por falta de archivos del período anterior.";

const Grupos COLUMNAS_MONTO_CLASIFICACION = {
    {"saldo"}, {"intereses"}, {"base", "provisionable"}, {"provision", "reportada"}, {"provision", "minima"}};
const Grupos COLUMNAS_MONTO_SITUACION = {
    {"saldo"}, {"provision"}, {"interes", "corriente"}, {"interes", "vencido"}, {"monto", "mora"},
    {"monto", "saneado"}};
const Grupos COLUMNAS_CENTRADAS_CLASIFICACION = {
    {"dias", "mora", "principal"}, {"clas", "reportada"}, {"clas", "reportada", "texto"},
    {"clas", "esperada"}, {"clas", "esperada", "texto"}, {"clas", "contagio"},
    {"clas", "contagio", "texto"}, {"clas", "provision"}, {"clas", "provision", "texto"},
    {"clasificacion", "ok"}, {"%"}, {"provisi", "ok"}, {"id_estado_credito"},
    {"id_estado_credito_texto"}, {"id_situacion_credito"}, {"id_situacion_credito_texto"}};
const std::vector<std::pair<std::string, double>> ANCHOS_COBERTURA = {
    {"Archivo", 26}, {"Regla", 30}, {"Descripción", 68}, {"Criterio", 78},
    {"Tipo", 16},    {"Estado", 16}, {"Registros evaluados", 20}, {"Motivo", 58}};

// Values of the first non-empty cells that decide a column's width.
constexpr size_t MUESTRA_ANCHO = 200;

enum class Clase { vacia, texto, entero, decimal, booleano };
enum class TipoColumna { texto, booleana, entera, decimal };

// Kind of a cell as the sheet stores it: a NaN is empty and an infinity is written as text.
Clase _clase(const Valor& v) {
  switch (v.index()) {
    case 0: return Clase::vacia;
    case 1: return Clase::texto;
    case 2: return Clase::entero;
    case 3: {
      const double d = std::get<double>(v);
      if (std::isnan(d)) return Clase::vacia;
      return std::isinf(d) ? Clase::texto : Clase::decimal;
    }
    default: return Clase::booleano;
  }
}

const Valor& _celda(const TablaValores& t, size_t fila, size_t col, std::vector<Valor>& espacio) {
  static const Valor vacio{};
  const auto& f = t.fila(fila, espacio);
  return col < f.size() ? f[col] : vacio;
}

// Kind of every column, in one pass over the rows (a row at a time, as they lie in memory).
std::vector<TipoColumna> _tipos_columnas(const TablaValores& t) {
  struct Vistos {
    bool hay_numero = false, solo_numeros = true, todos_enteros = true, solo_booleanos = true;
  };
  const size_t n = t.columnas.size();
  std::vector<Vistos> v(n);
  std::vector<Valor> espacio;
  for (size_t i = 0; i < t.num_filas(); ++i) {
    const auto& fila = t.fila(i, espacio);
    for (size_t c = 0; c < n; ++c) {
      const Clase k = c < fila.size() ? _clase(fila[c]) : Clase::vacia;
      Vistos& x = v[c];
      x.solo_booleanos &= k == Clase::booleano;
      x.todos_enteros &= k == Clase::entero;
      if (k == Clase::entero || k == Clase::decimal)
        x.hay_numero = true;
      else if (k != Clase::vacia)
        x.solo_numeros = false;
    }
  }
  std::vector<TipoColumna> tipos(n, TipoColumna::texto);
  for (size_t c = 0; c < n; ++c) {
    if (v[c].hay_numero && v[c].solo_numeros)
      tipos[c] = v[c].todos_enteros ? TipoColumna::entera : TipoColumna::decimal;
    else if (v[c].solo_booleanos && !t.sin_filas())
      tipos[c] = TipoColumna::booleana;
  }
  return tipos;
}

// Length in characters of a value as shown in the sheet.
size_t _largo_valor(const Valor& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return contar_caracteres(*s);
  if (const auto* e = std::get_if<int64_t>(&v)) {
    char buf[24];
    return static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, *e).ptr - buf);
  }
  if (const auto* d = std::get_if<double>(&v)) return texto_decimal(*d).size();
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 4 : 5;
  return 0;
}

double _acotar(size_t largo, double minimo, double maximo) {
  return std::clamp(static_cast<double>(largo), minimo, maximo);
}

// Width from the name and the first non-empty values, plus 2, between 10 and 45.
double _ancho_contenido(const TablaValores& t, size_t col) {
  size_t largo = contar_caracteres(t.columnas[col]);
  size_t vistos = 0;
  std::vector<Valor> espacio;
  for (size_t i = 0; i < t.num_filas() && vistos < MUESTRA_ANCHO; ++i) {
    const Valor& v = _celda(t, i, col, espacio);
    if (_clase(v) == Clase::vacia) continue;
    ++vistos;
    largo = std::max(largo, _largo_valor(v));
  }
  return _acotar(largo + 2, 10, 45);
}

std::optional<std::string> _nota(const std::string& hoja, const TablaValores& tabla) {
  if (hoja == "Validaciones_Excluidas")
    return std::string(tabla.sin_filas() ? NOTA_EXCLUIDAS_SIN_FILAS : NOTA_EXCLUIDAS_CON_FILAS);
  for (const auto& [nombre, nota] : NOTAS_HOJAS)
    if (nombre == hoja) return nota;
  return std::nullopt;
}

// Sets the width and format of a column, creating it when it lies past the table.
void _fijar_columna(FormatoHoja& f, size_t col, double ancho, EstiloCelda estilo) {
  if (col >= f.columnas.size()) f.columnas.resize(col + 1);
  f.columnas[col].ancho = ancho;
  f.columnas[col].estilo = estilo;
}

// Sets width and format of a column and rewrites its data cells with that format.
void _fijar_y_reescribir(FormatoHoja& f, size_t col, double ancho, EstiloCelda estilo) {
  _fijar_columna(f, col, ancho, estilo);
  f.columnas[col].estilo_celdas = estilo;
}

bool _contiene(const std::string& texto, std::string_view parte) {
  return texto.find(parte) != std::string::npos;
}

}  // namespace

std::string texto_plano(std::string_view texto) { return a_minusculas(quitar_acentos(texto)); }

std::vector<size_t> buscar_columnas(const std::vector<std::string>& columnas, const Grupos& grupos) {
  std::vector<std::string> planos;
  planos.reserve(columnas.size());
  for (const auto& c : columnas) planos.push_back(texto_plano(c));
  std::vector<size_t> encontradas;
  for (const auto& grupo : grupos) {
    std::vector<std::string> fichas;
    for (const auto& ficha : grupo) fichas.push_back(texto_plano(ficha));
    for (size_t i = 0; i < planos.size(); ++i) {
      const bool todas = std::all_of(fichas.begin(), fichas.end(),
                                     [&](const std::string& x) { return _contiene(planos[i], x); });
      if (todas) {
        encontradas.push_back(i);
        break;
      }
    }
  }
  return encontradas;
}

size_t fila_inicio_hoja(const std::map<std::string, int>& filas_inicio, const std::string& hoja) {
  const auto it = filas_inicio.find(hoja);
  return it == filas_inicio.end() || it->second < 0 ? 0 : static_cast<size_t>(it->second);
}

FormatoHoja formato_hoja(const std::string& hoja, const TablaValores& tabla, size_t h) {
  FormatoHoja f;
  const size_t num_columnas = tabla.columnas.size();
  const size_t num_filas = tabla.num_filas();
  const bool con_filas = num_filas > 0;
  f.fila_encabezado = h;

  // Pass 1: note, frozen header, zoom, filter, header style and widths from the content.
  // A note needs rows 0 and 1 free above the header.
  if (h >= 2) {
    f.nota = _nota(hoja, tabla);
    f.ultima_columna_nota = num_columnas ? num_columnas - 1 : 0;
  }
  f.filas_congeladas = h + 1;
  f.zoom = 90;
  f.filtro_ultima_fila = h + num_filas;
  f.filtro_ultima_columna = num_columnas ? num_columnas - 1 : 0;
  f.columnas.resize(num_columnas);
  for (size_t c = 0; c < num_columnas; ++c) _fijar_columna(f, c, _ancho_contenido(tabla, c), EstiloCelda::texto);

  const std::vector<TipoColumna> tipos = _tipos_columnas(tabla);
  const auto es_porcentaje = [&](size_t c) { return _contiene(texto_plano(tabla.columnas[c]), "%"); };

  // Pass 2: amounts.
  if (hoja == "Clasif_Provision" || hoja == "Situacion_Estado") {
    const Grupos& grupos =
        hoja == "Clasif_Provision" ? COLUMNAS_MONTO_CLASIFICACION : COLUMNAS_MONTO_SITUACION;
    for (size_t c : buscar_columnas(tabla.columnas, grupos)) _fijar_y_reescribir(f, c, 16, EstiloCelda::dinero);
  }

  // Pass 3: the provision percentage.
  if (hoja == "Clasif_Provision" && num_columnas > 0)
    for (size_t c : buscar_columnas(tabla.columnas, {{"%", "provision"}}))
      _fijar_y_reescribir(f, c, 12, EstiloCelda::porcentaje);

  // Pass 4: every number column.
  if (con_filas)
    for (size_t c = 0; c < num_columnas; ++c) {
      if (tipos[c] != TipoColumna::entera && tipos[c] != TipoColumna::decimal) continue;
      if (es_porcentaje(c))
        _fijar_y_reescribir(f, c, 12, EstiloCelda::porcentaje);
      else
        _fijar_y_reescribir(f, c, 16,
                            tipos[c] == TipoColumna::decimal ? EstiloCelda::dinero : EstiloCelda::numero);
    }

  // Pass 5: centred classification columns.
  if (hoja == "Clasif_Provision" && con_filas)
    for (size_t c : buscar_columnas(tabla.columnas, COLUMNAS_CENTRADAS_CLASIFICACION)) {
      const size_t largo_nombre = contar_caracteres(tabla.columnas[c]) + 2;
      if (es_porcentaje(c))
        _fijar_y_reescribir(f, c, 12, EstiloCelda::porcentaje_centrado);
      else if (tipos[c] == TipoColumna::booleana)
        _fijar_y_reescribir(f, c, _acotar(largo_nombre, 12, 18), EstiloCelda::centrado);
      else if (tipos[c] == TipoColumna::decimal)
        _fijar_y_reescribir(f, c, 16, EstiloCelda::dinero_centrado);
      else if (tipos[c] == TipoColumna::entera)
        _fijar_y_reescribir(f, c, 12, EstiloCelda::numero_centrado);
      else
        _fijar_y_reescribir(f, c, _acotar(largo_nombre, 12, 26), EstiloCelda::centrado);
    }

  // Pass 6: portfolio-versus-ledger layout and the highlight of its differences.
  if (hoja == "Cuadre_ICC_ISC" && num_columnas > 0) {
    _fijar_columna(f, 0, 6, EstiloCelda::numero_centrado);
    _fijar_columna(f, 1, 72, EstiloCelda::texto);
    for (size_t c = 2; c <= 4; ++c) _fijar_columna(f, c, 18, EstiloCelda::dinero);
    if (con_filas) {
      f.condicionales.push_back({h + 1, h + num_filas, 4, true, 0.0, EstiloCelda::ok});
      f.condicionales.push_back({h + 1, h + num_filas, 4, false, 0.0, EstiloCelda::diferencia});
    }
  }

  // Pass 7: chart of accounts layout.
  if (hoja == "Catalogo_Cuentas" && num_columnas > 0) {
    _fijar_columna(f, 0, 28, EstiloCelda::texto);
    _fijar_columna(f, 1, 72, EstiloCelda::texto);
    _fijar_columna(f, 2, 10, EstiloCelda::numero_centrado);
    _fijar_columna(f, 3, 18, EstiloCelda::centrado);
  }

  // Pass 8: coverage layout.
  if (hoja == "Cobertura" && num_columnas > 0)
    for (const auto& [nombre, ancho] : ANCHOS_COBERTURA) {
      const int c = tabla.indice_columna(nombre);
      if (c < 0) continue;
      _fijar_columna(f, static_cast<size_t>(c), ancho,
                     nombre == "Registros evaluados" ? EstiloCelda::numero_centrado : EstiloCelda::texto);
    }
  return f;
}

std::vector<FormatoHoja> aplicar_formatos_excel(
    const std::vector<std::pair<std::string, TablaValores>>& dfs_hojas,
    const std::map<std::string, int>& filas_inicio) {
  std::vector<FormatoHoja> formatos;
  formatos.reserve(dfs_hojas.size());
  for (const auto& [hoja, tabla] : dfs_hojas)
    formatos.push_back(formato_hoja(hoja, tabla, fila_inicio_hoja(filas_inicio, hoja)));
  return formatos;
}

}  // namespace zema
