#include "libro/formato_libro.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "nucleo/conversiones.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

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

const Valor& _celda(VistaTabla t, size_t fila, size_t col, std::vector<Valor>& espacio) {
  static const Valor vacio{};
  const auto& f = t.fila(fila, espacio);
  return col < f.size() ? f[col] : vacio;
}

// Kind of every column, in one pass over the rows (a row at a time, as they lie in memory).
std::vector<TipoColumna> _tipos_columnas(VistaTabla t) {
  struct Vistos {
    bool hay_numero = false, solo_numeros = true, todos_enteros = true, solo_booleanos = true;
  };
  const size_t n = t.columnas().size();
  std::vector<Vistos> v(n);
  std::vector<Valor> espacio;
  // A column that has shown a value that is no number and one that is no boolean
  // is text whatever follows; once every column is, the rest is not read (a
  // findings sheet of texts is decided by its first row).
  size_t sin_decidir = n;
  for (size_t i = 0; i < t.num_filas() && sin_decidir > 0; ++i) {
    const auto& fila = t.fila(i, espacio);
    for (size_t c = 0; c < n; ++c) {
      const Clase k = c < fila.size() ? _clase(fila[c]) : Clase::vacia;
      Vistos& x = v[c];
      const bool decidida = !x.solo_numeros && !x.solo_booleanos;
      x.solo_booleanos &= k == Clase::booleano;
      x.todos_enteros &= k == Clase::entero;
      if (k == Clase::entero || k == Clase::decimal)
        x.hay_numero = true;
      else if (k != Clase::vacia)
        x.solo_numeros = false;
      if (!decidida && !x.solo_numeros && !x.solo_booleanos) --sin_decidir;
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
double _ancho_contenido(VistaTabla t, size_t col) {
  size_t largo = contar_caracteres(t.columnas()[col]);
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

std::vector<size_t> buscar_columnas(const std::vector<std::string>& columnas, const GruposColumnas& grupos) {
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

FormatoHoja formato_hoja(const DisenoHoja& d, VistaTabla tabla, size_t h) {
  FormatoHoja f;
  const std::vector<std::string>& columnas = tabla.columnas();
  const size_t num_columnas = columnas.size();
  const size_t num_filas = tabla.num_filas();
  const bool con_filas = num_filas > 0;
  f.fila_encabezado = h;

  // Note, frozen header, zoom, filter, header style and widths from the content.
  // A note needs rows 0 and 1 free above the header.
  if (h >= 2) {
    const std::string& nota = !con_filas && !d.nota_sin_filas.empty() ? d.nota_sin_filas : d.nota;
    if (!nota.empty()) f.nota = nota;
    f.ultima_columna_nota = num_columnas ? num_columnas - 1 : 0;
  }
  f.filas_congeladas = h + 1;
  f.zoom = 90;
  f.filtro_ultima_fila = h + num_filas;
  f.filtro_ultima_columna = num_columnas ? num_columnas - 1 : 0;
  f.columnas.resize(num_columnas);
  for (size_t c = 0; c < num_columnas; ++c) _fijar_columna(f, c, _ancho_contenido(tabla, c), EstiloCelda::texto);

  const std::vector<TipoColumna> tipos = _tipos_columnas(tabla);
  const auto es_porcentaje = [&](size_t c) { return _contiene(texto_plano(columnas[c]), "%"); };

  // Amounts, then the declared percentages.
  for (size_t c : buscar_columnas(columnas, d.montos)) _fijar_y_reescribir(f, c, 16, EstiloCelda::dinero);
  for (size_t c : buscar_columnas(columnas, d.porcentajes)) _fijar_y_reescribir(f, c, 12, EstiloCelda::porcentaje);

  // Every number column.
  if (con_filas)
    for (size_t c = 0; c < num_columnas; ++c) {
      if (tipos[c] != TipoColumna::entera && tipos[c] != TipoColumna::decimal) continue;
      if (es_porcentaje(c))
        _fijar_y_reescribir(f, c, 12, EstiloCelda::porcentaje);
      else
        _fijar_y_reescribir(f, c, 16,
                            tipos[c] == TipoColumna::decimal ? EstiloCelda::dinero : EstiloCelda::numero);
    }

  // Centred columns, formatted by their kind.
  if (con_filas)
    for (size_t c : buscar_columnas(columnas, d.centradas)) {
      const size_t largo_nombre = contar_caracteres(columnas[c]) + 2;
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

  // Fixed layouts, by position and by name.
  if (num_columnas > 0)
    for (const ColumnaFija& c : d.fijas) _fijar_columna(f, c.columna, c.ancho, c.estilo);
  for (const ColumnaNombrada& c : d.nombradas) {
    const int i = tabla.indice_columna(c.nombre);
    if (i >= 0) _fijar_columna(f, static_cast<size_t>(i), c.ancho, c.estilo);
  }

  // Differences: green when zero, red otherwise.
  if (d.columna_diferencias && num_columnas > 0 && con_filas) {
    f.condicionales.push_back({h + 1, h + num_filas, *d.columna_diferencias, true, 0.0, EstiloCelda::ok});
    f.condicionales.push_back({h + 1, h + num_filas, *d.columna_diferencias, false, 0.0, EstiloCelda::diferencia});
  }
  return f;
}

}  // namespace zema
