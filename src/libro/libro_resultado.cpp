/*
 * Writes a validation result workbook as an xlsx package, with every part turned into a ZIP entry
 * whose content is built by callbacks. _repartir first checks the sheet names and splits each
 * table into sheets under a row limit. Then the shared-string table is built from the tables' text
 * pools, and each sheet gets an EscritorHoja that yields its XML as a header piece, row pieces and
 * a closing piece. The fixed parts (content types, relationships, workbook, styles, theme,
 * properties) are built after the writers, because the workbook needs each writer's filter range.
 * Everything goes to a temporary file that replaces the target only at the end. Any failure
 * becomes an ErrorZema with a Spanish reason.
 */
#include "libro/libro_resultado.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "plataforma/archivo_temporal.h"
#include "plataforma/reloj.h"
#include "libro/archivo_zip.h"
#include "libro/formato_libro.h"
#include "libro/hoja_xml.h"
#include "nucleo/control.h"
#include "nucleo/sha256.h"
#include "libro/tema_libro.h"
#include "nucleo/conversiones.h"
#include "nucleo/archivo_regular.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

namespace fs = std::filesystem;

// Every failure on the save path goes through here, so all messages share one form: the target
// path, then the reason.
[[noreturn]] void _fallar(const fs::path& ruta, const std::string& motivo) {
  throw ErrorZema(fmt::format("No se pudo guardar el libro de resultados en {}: {}.", ruta.string(), motivo));
}

// Reason of a failed system call, in Spanish and independent of the locale.
std::string _motivo_sistema(int codigo) {
  // Codes not listed fall to the default, which keeps the number so the message still tells one
  // failure from another.
  switch (codigo) {
    case ENOENT:
    case ENOTDIR: return "la carpeta no existe";
    case EACCES:
    case EPERM: return "no hay permiso de escritura en la carpeta";
    case EROFS: return "la carpeta está en un medio de solo lectura";
    // ENOSPC and EDQUOT (when the platform defines it) give the same message, since both mean
    // nothing more can be written.
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "no queda espacio en el disco";
    case EFBIG: return "el archivo supera el tamaño que admite el disco";
    case EBUSY:
    case ETXTBSY: return "el archivo está abierto en otro programa (por ejemplo, Excel); ciérrelo y vuelva a intentarlo";
    case EISDIR: return "ya existe una carpeta con ese nombre";
    case ENAMETOOLONG: return "la ruta es demasiado larga";
    case EMFILE:
    case ENFILE: return "hay demasiados archivos abiertos";
    case EIO: return "error de lectura o escritura en el disco";
    case ENOMEM: return "memoria insuficiente";
    case EINTR: return "la escritura se interrumpió";
    default: return fmt::format("error del sistema (código {})", codigo);
  }
}

// Reason why an input file could not be read.
std::string _motivo_lectura(int codigo) {
  // Covers fewer codes than _motivo_sistema because it only describes reading an input file; other
  // codes keep their number.
  switch (codigo) {
    case ENOENT:
    case ENOTDIR: return "el archivo no existe";
    case EACCES:
    case EPERM: return "no hay permiso de lectura";
    case EISDIR: return "es una carpeta";
    case EIO: return "error de lectura en el disco";
    default: return fmt::format("error del sistema (código {})", codigo);
  }
}

// ---------------------------------------------------------------------------
// Fixed parts of the package.

constexpr std::string_view CABECERA_XML = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Main SpreadsheetML namespace, used by the workbook, the sheets, the styles and the shared
// strings.
constexpr std::string_view NS_HOJA = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view NS_RELACIONES = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view NS_PAQUETE = "http://schemas.openxmlformats.org/package/2006/relationships";
// Common start of the content types; the lambda tipo in _partes_fijas appends each part's own
// suffix to it.
constexpr std::string_view TIPO_PREFIJO = "application/vnd.openxmlformats-";

// Cell formats of styles.xml, in the order of EstiloCelda so that a style's
// index is its value.
constexpr std::string_view FORMATOS_CELDA[] = {
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)",
    R"(<xf numFmtId="0" fontId="1" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1"><alignment horizontal="center" vertical="center" wrapText="1"/></xf>)",
    R"(<xf numFmtId="0" fontId="2" fillId="3" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1"><alignment horizontal="left" vertical="center" wrapText="1"/></xf>)",
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>)",
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)",
    R"(<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)",
    R"(<xf numFmtId="166" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)",
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>)",
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>)",
    R"(<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>)",
    R"(<xf numFmtId="166" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>)",
    R"(<xf numFmtId="0" fontId="3" fillId="4" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="center"/></xf>)",
    R"(<xf numFmtId="0" fontId="4" fillId="5" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="center"/></xf>)",
    // Title and lines of the record under the summary table: unwrapped, whatever the column's format.
    R"(<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment vertical="top"/></xf>)",
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment vertical="top"/></xf>)",
};
// One row per EstiloCelda value up to diferencia, plus the two rows for the record. Adding a value
// to the enum without a row here stops the build.
static_assert(std::size(FORMATOS_CELDA) == static_cast<size_t>(EstiloCelda::diferencia) + 3);
// The two record formats sit right after diferencia. The table has 15 rows, so diferencia is 12,
// the title uses xf 13 and the lines use xf 14.
constexpr int XF_TITULO_PROCEDENCIA = static_cast<int>(EstiloCelda::diferencia) + 1;
constexpr int XF_LINEA_PROCEDENCIA = XF_TITULO_PROCEDENCIA + 1;
// Ties the named styles to their rows. Reordering the enum would otherwise give cells another
// style's look without any error.
static_assert(static_cast<int>(EstiloCelda::encabezado) == 1 && static_cast<int>(EstiloCelda::nota) == 2 &&
              static_cast<int>(EstiloCelda::texto) == 3 && static_cast<int>(EstiloCelda::ok) == 11);

// The identity, since the cellXfs rows are written in enum order.
int _xf(EstiloCelda e) { return static_cast<int>(e); }

// Highlights of conditional formats (dxfId), by cell format.
int _dxf(EstiloCelda e) {
  // The returned numbers are positions in the dxfs list of _estilos_xml: the first highlight is
  // for ok and the second for diferencia. -1 means no highlight, and final() skips such rules.
  if (e == EstiloCelda::ok) return 0;
  if (e == EstiloCelda::diferencia) return 1;
  return -1;
}

// Builds styles.xml. The count attributes of numFmts, fonts, fills and borders are written by hand
// and must match the elements that follow. The fontId, fillId and numFmtId values in
// FORMATOS_CELDA point into these lists by position.
std::string _estilos_xml() {
  std::string x(CABECERA_XML);
  x += fmt::format("<styleSheet xmlns=\"{}\">", NS_HOJA);
  // Custom number format ids start at 164, because SpreadsheetML reserves lower ids for built-in
  // formats. The xf rows use 164 for integers, 165 for two decimals and 166 for percentages.
  x += R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="#,##0"/><numFmt numFmtId="165" formatCode="#,##0.00"/><numFmt numFmtId="166" formatCode="0.00%"/></numFmts>)";
  x += R"(<fonts count="5"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font>)"
       R"(<font><b/><sz val="11"/><color rgb="FFFFFFFF"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font>)"
       R"(<font><b/><sz val="11"/><color rgb="FF1F4E78"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font>)"
       R"(<font><sz val="11"/><color rgb="FF375623"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font>)"
       R"(<font><sz val="11"/><color rgb="FF9C0006"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font></fonts>)";
  // The first two fills are the pair the format requires. The loop's solid fills become fillId 2
  // to 5, in loop order.
  x += R"(<fills count="6"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)";
  for (const char* color : {"FF1F4E78", "FFD9EAF7", "FFE2F0D9", "FFFCE4D6"})
    x += fmt::format(R"(<fill><patternFill patternType="solid"><fgColor rgb="{}"/><bgColor indexed="64"/></patternFill></fill>)", color);
  x += "</fills>";
  x += R"(<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>)"
       R"(<border><left style="thin"><color auto="1"/></left><right style="thin"><color auto="1"/></right>)"
       R"(<top style="thin"><color auto="1"/></top><bottom style="thin"><color auto="1"/></bottom><diagonal/></border></borders>)";
  x += R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)";
  // The count comes from the table itself, so it cannot drift from the rows written next.
  x += fmt::format("<cellXfs count=\"{}\">", std::size(FORMATOS_CELDA));
  for (std::string_view xf : FORMATOS_CELDA) x += xf;
  x += "</cellXfs>";
  x += R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)";
  // The order of these two dxf entries must stay in step with _dxf.
  x += R"(<dxfs count="2"><dxf><font><color rgb="FF375623"/></font><fill><patternFill><bgColor rgb="FFE2F0D9"/></patternFill></fill></dxf>)"
       R"(<dxf><font><color rgb="FF9C0006"/></font><fill><patternFill><bgColor rgb="FFFCE4D6"/></patternFill></fill></dxf></dxfs>)";
  x += R"(<tableStyles count="0" defaultTableStyle="TableStyleMedium9" defaultPivotStyle="PivotStyleLight16"/></styleSheet>)";
  return x;
}

// Returns an escaped copy, so the result can be used inside string expressions.
std::string _escapado(std::string_view texto) {
  std::string r;
  agregar_escapado(r, texto);
  return r;
}

// ---------------------------------------------------------------------------
// Sheets: names, rows that go on each, and their look.

// One sheet of the workbook: a table, or the part of it that fits on one sheet.
struct HojaEscrita {
  // Already checked against the sheet-name rules and made unique, ignoring case, by _repartir.
  std::string nombre;
  // The whole table, even when this sheet shows only part of it.
  VistaTabla tabla;
  FormatoHoja formato;  // its own note, filter and highlights
  // The rows form the half-open range [desde, hasta), counted in rows of the table, not of the
  // sheet.
  size_t desde = 0;     // table rows it holds
  size_t hasta = 0;
  // Empty on every sheet except the one that carries the record.
  std::vector<std::string> procedencia;  // lines under the table, the first one a title
  // Set by escribir_libro_resultado through _necesita_zip64 before the sheet's ZIP entry is made.
  bool zip64 = false;
};

// Excel's rules: 1 to 31 characters, none of []:*?/\, no apostrophe at either end.
bool _nombre_hoja_valido(const std::string& nombre) {
  // Invalid UTF-8 is rejected before the length is measured. The length is counted in characters,
  // not bytes.
  if (nombre.empty() || !es_utf8_valido(nombre) || contar_caracteres(nombre) > CARACTERES_MAXIMOS_NOMBRE_HOJA)
    return false;
  if (nombre.find_first_of("[]:*?/\\") != std::string::npos) return false;
  // At this point the name is not empty, so front() and back() are defined.
  return nombre.front() != '\'' && nombre.back() != '\'';
}

// The first `n` characters of a valid UTF-8 text.
std::string _primeros_caracteres(const std::string& texto, size_t n) {
  // A byte that is not a continuation byte (10xxxxxx) starts a character, and the cut falls on the
  // lead byte of character n+1. For "añb" with n=2, the b at byte 3 is the third lead byte, so the
  // result is the first 3 bytes, "añ". A shorter text comes back whole.
  size_t caracteres = 0, corte = 0;
  for (; corte < texto.size(); ++corte)
    if ((static_cast<unsigned char>(texto[corte]) & 0xC0) != 0x80 && caracteres++ == n) break;
  return texto.substr(0, corte);
}

// "Credito_Inconsistencias (2)": the name cut so the suffix fits in a sheet name.
std::string _nombre_continuacion(const std::string& nombre, size_t parte) {
  // The suffix is ASCII, so its byte size is also its length in characters. With part 2 the suffix
  // " (2)" takes 4 characters, and the name keeps the maximum less 4.
  const std::string sufijo = fmt::format(" ({})", parte);
  return _primeros_caracteres(nombre, CARACTERES_MAXIMOS_NOMBRE_HOJA - sufijo.size()) + sufijo;
}

// One continuation sheet is named alone; for several, the first and the last are named as a range.
std::string _lista_hojas(const std::vector<std::string>& nombres) {
  if (nombres.size() == 1) return fmt::format("la hoja \"{}\"", nombres[0]);
  return fmt::format("las hojas \"{}\" a \"{}\"", nombres.front(), nombres.back());
}

// Splits every table into sheets of at most `limite` rows, in order.
std::vector<HojaEscrita> _repartir(const fs::path& destino, const std::vector<HojaLibro>& tablas, size_t limite,
                                   const std::vector<std::string>& procedencia) {
  // Used for tables that have no design of their own; it is static so the reference stays valid
  // across iterations.
  static const DisenoHoja SIN_DISENO;
  std::set<std::string> usados;
  // Every name is checked, and entered lowercased into usados, before any table is split.
  // Continuation names therefore also clash with the names of tables that come later. Both checks
  // throw, so a bad name or too many columns stops the run before any file is touched.
  for (const HojaLibro& hoja : tablas) {
    if (!_nombre_hoja_valido(hoja.nombre) || !usados.insert(a_minusculas(hoja.nombre)).second)
      _fallar(destino, fmt::format("el nombre de hoja \"{}\" no es válido o está repetido", hoja.nombre));
    if (hoja.tabla.columnas().size() > COLUMNAS_MAXIMAS_HOJA)
      _fallar(destino, fmt::format("la hoja {} tiene {} columnas y una hoja admite como máximo {}", hoja.nombre,
                                   hoja.tabla.columnas().size(), COLUMNAS_MAXIMAS_HOJA));
  }

  std::vector<HojaEscrita> hojas;
  // Only the first table marked with con_procedencia carries the record; clearing the flag keeps
  // later tables from repeating it.
  bool con_procedencia = !procedencia.empty();
  for (const HojaLibro& hoja : tablas) {
    const std::string& nombre = hoja.nombre;
    const VistaTabla& tabla = hoja.tabla;
    const DisenoHoja& diseno = hoja.diseno ? *hoja.diseno : SIN_DISENO;
    FormatoHoja f = formato_hoja(diseno, tabla, hoja.fila_encabezado);
    const bool lleva_procedencia = con_procedencia && hoja.con_procedencia;
    if (lleva_procedencia) con_procedencia = false;
    // The record's lines plus one blank row between the table's last row and the record's title.
    const size_t extra = lleva_procedencia ? procedencia.size() + 1 : 0;
    const size_t n = tabla.num_filas();
    // Rows left for data after the rows up to the header and the extra rows. It gives 0 rather
    // than wrapping, and it is a lambda so it can be recomputed after f changes below.
    const auto capacidad = [&] {
      const size_t ocupadas = f.fila_encabezado + 1 + extra;
      return limite > ocupadas ? limite - ocupadas : 0;
    };
    // The second test also covers an empty table whose header and record alone do not fit, where
    // the capacity is 0 and n is 0. Example: limit 10, header on row 0, no record: 9 data rows
    // fit.
    if (n <= capacidad() && f.fila_encabezado + 1 + extra <= limite) {
      hojas.push_back({nombre, tabla, f, 0, n, lleva_procedencia ? procedencia : std::vector<std::string>{}});
      continue;
    }

    // The rows continue on more sheets; every part gets a note, so the header goes to the fourth row.
    if (f.fila_encabezado < 2) f = formato_hoja(diseno, tabla, 3);
    // Every part reserves room for the record, even though only the last part shows it, so all
    // parts hold the same number of rows.
    const size_t por_hoja = capacidad();
    if (por_hoja == 0)
      _fallar(destino, fmt::format("la hoja {} no cabe en {} filas", nombre, limite));
    // Rounded up. With 25 rows and 10 per sheet there are 3 parts, holding rows [0,10), [10,20)
    // and [20,25).
    const size_t partes = (n + por_hoja - 1) / por_hoja;
    std::vector<std::string> nombres;
    // Only parts from the second on get new names; the first keeps the table's own name.
    for (size_t p = 2; p <= partes; ++p) {
      nombres.push_back(_nombre_continuacion(nombre, p));
      if (!usados.insert(a_minusculas(nombres.back())).second)
        _fallar(destino, fmt::format("el nombre de hoja \"{}\" para continuar {} ya está en uso", nombres.back(), nombre));
    }
    // The design's own note, if any, stays in front of the text about the split.
    const std::string base = f.nota ? *f.nota + " " : std::string();
    for (size_t p = 0; p < partes; ++p) {
      HojaEscrita h{p == 0 ? nombre : nombres[p - 1], tabla, f, p * por_hoja, std::min(n, (p + 1) * por_hoja), {}};
      // On a split table the note is merged across all the table's columns.
      h.formato.ultima_columna_nota = tabla.columnas().empty() ? 0 : tabla.columnas().size() - 1;
      // Row numbers in the notes count from 1. In the 25-row example the second part reads rows 11
      // to 20 of 25.
      h.formato.nota =
          p == 0 ? fmt::format("{}Las {} filas de esta tabla no caben en una hoja: aquí están las filas 1 a {} y "
                               "las demás continúan en {}.",
                               base, n, h.hasta, _lista_hojas(nombres))
                 : fmt::format("{}Continuación de la hoja \"{}\": filas {} a {} de {}.", base, nombre, h.desde + 1,
                               h.hasta, n);
      // The record goes under the last part, after the table's final row.
      if (lleva_procedencia && p + 1 == partes) h.procedencia = procedencia;
      hojas.push_back(std::move(h));
    }
  }

  // Each sheet's filter and highlights cover its own rows.
  for (HojaEscrita& h : hojas) {
    FormatoHoja& f = h.formato;
    const size_t filas = h.hasta - h.desde;
    f.filtro_ultima_fila = f.fila_encabezado + filas;
    std::vector<FormatoCondicional> condicionales;
    for (FormatoCondicional cf : f.condicionales) {
      if (filas == 0) continue;
      cf.ultima_fila = std::min(cf.ultima_fila, f.fila_encabezado + filas);
      if (cf.primera_fila <= cf.ultima_fila) condicionales.push_back(cf);
    }
    f.condicionales = std::move(condicionales);
  }
  return hojas;
}

// Whether the sheet's XML may pass 4 GB, from a bound of its size.
bool _necesita_zip64(const HojaEscrita& h) {
  // 0xFFFFFFFF is the largest size a plain ZIP entry records; the bound keeps a 64 MiB margin
  // below it.
  constexpr uint64_t LIMITE = 0xFFFFFFFFull - (uint64_t{64} << 20);
  constexpr uint64_t POR_CELDA = 96;  // tags, reference, style and number digits
  const size_t columnas = h.tabla.columnas().size();
  // A fixed allowance for the sheet's fixed XML, plus 256 bytes a column for its header cell and
  // col element. Header names, the note and the record are counted at 6 bytes per byte, the worst
  // case for escaping.
  uint64_t cota = 65536 + uint64_t{columnas} * 256;
  for (const std::string& c : h.tabla.columnas()) cota += 6 * c.size();
  if (h.formato.nota) cota += 6 * h.formato.nota->size();
  for (const std::string& l : h.procedencia) cota += POR_CELDA + 6 * l.size();
  const uint64_t celdas = uint64_t{h.hasta - h.desde} * columnas;
  // Without reading the cells: every text at its longest, 4 bytes a character escaped to 6.
  if (cota + celdas * (POR_CELDA + 24 * CARACTERES_MAXIMOS_CELDA) < LIMITE) return false;
  constexpr size_t POR_TRAMO = 65536;
  // Otherwise the real text bytes are added in tranches of 65536 rows, at 64 bytes of overhead per
  // row plus POR_CELDA per cell. The run can be cancelled between tranches, and the answer is true
  // as soon as the bound reaches the limit.
  for (size_t i = h.desde; i < h.hasta; i += POR_TRAMO) {
    comprobar_cancelacion();
    const size_t hasta = std::min(h.hasta, i + POR_TRAMO);
    cota += (hasta - i) * (64 + POR_CELDA * columnas) + 6 * h.tabla.bytes_texto(i, hasta);
    if (cota >= LIMITE) return true;
  }
  return false;
}

// Width as the sheet stores it for a width in characters of the default font
// (7 pixels a digit, 5 of padding), in 1/256 steps.
double _ancho_guardado(double ancho) {
  // Widths under one character use 12 pixels per unit with no padding. For the default 8.43:
  // 8.43*7+0.5 gives 59 pixels, plus 5 makes 64.
  const double pixeles = ancho < 1 ? static_cast<int>(ancho * 12 + 0.5) : static_cast<int>(ancho * 7 + 0.5) + 5;
  // Truncated to a multiple of 1/256. Continuing the example, 64/7*256 = 2340.57 becomes 2340, so
  // the stored width is 9.140625.
  return static_cast<int>(pixeles / 7 * 256) / 256.0;
}

std::string _numero(double v) {
  char buf[32];
  // std::to_chars writes the shortest form that reads back as the same double, with no dependence
  // on the locale.
  return std::string(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

std::string _rango(size_t f1, size_t c1, size_t f2, size_t c2) {
  // A single cell is written as one reference rather than as a range from a cell to itself.
  if (f1 == f2 && c1 == c2) return referencia_celda(f1, c1);
  return fmt::format("{}:{}", referencia_celda(f1, c1), referencia_celda(f2, c2));
}

// Writes the XML of one sheet in pieces that may be built at the same time.
class EscritorHoja {
public:
  // Holds references to the HojaEscrita and its format. The writer must not outlive them, and the
  // vector holding the sheets must not reallocate while writers exist.
  EscritorHoja(const HojaEscrita& hoja, bool seleccionada, const TextosDelLibro* compartidos)
      : h_(hoja), f_(hoja.formato), seleccionada_(seleccionada), compartidos_(compartidos) {
    const VistaTabla& t = h_.tabla;
    const size_t n = t.columnas().size();
    // Data columns take estilo_celdas when it is set, and otherwise the column's estilo.
    // vacias_con_formato records whether estilo_celdas was set and is passed on to escribir_filas.
    // Columns beyond f_.columnas keep a default ColumnaXml.
    for (size_t c = 0; c < n; ++c) {
      ColumnaXml col{letras_columna(c)};
      if (c < f_.columnas.size()) {
        const FormatoColumna& fc = f_.columnas[c];
        col.estilo = _xf(fc.estilo_celdas.value_or(fc.estilo));
        col.vacias_con_formato = fc.estilo_celdas.has_value();
      }
      datos_.push_back(col);
      encabezado_.push_back({col.letras, _xf(EstiloCelda::encabezado), true});
      nombres_.emplace_back(t.columnas()[c]);
    }
    const size_t ultima_nota = f_.nota ? f_.ultima_columna_nota : 0;
    // The note row has one styled cell per column up to the last column of the note, so the merged
    // area shows the note style across its whole width.
    for (size_t c = 0; c <= ultima_nota; ++c) nota_.push_back({letras_columna(c), _xf(EstiloCelda::nota), true});
    // Two rows after the last data row, which leaves one blank row before the record's title.
    fila_procedencia_ = f_.fila_encabezado + (h_.hasta - h_.desde) + 2;
    ultima_fila_ = f_.fila_encabezado + (h_.hasta - h_.desde);
    // The dimension must reach the record's last line when the sheet has a record, and otherwise
    // the last data row.
    if (!h_.procedencia.empty()) ultima_fila_ = fila_procedencia_ + h_.procedencia.size() - 1;
    // The wider of the table and the note; a table with no columns counts as column 0.
    ultima_columna_ = std::max(n ? n - 1 : 0, ultima_nota);
  }

  // The number of rows this sheet holds; the row pieces count from 0 to this value.
  size_t filas() const { return h_.hasta - h_.desde; }

  // Rows must appear in sheetData in increasing order. So the header piece writes the note on rows
  // 0 and 1 and the header row, the row pieces follow, and final() adds the record.
  void cabecera(std::string& x) const {
    x += CABECERA_XML;
    x += fmt::format("<worksheet xmlns=\"{}\" xmlns:r=\"{}\">", NS_HOJA, NS_RELACIONES);
    x += fmt::format("<dimension ref=\"{}\"/>", _rango(0, 0, ultima_fila_, ultima_columna_));
    x += "<sheetViews><sheetView";
    if (seleccionada_) x += " tabSelected=\"1\"";
    if (f_.zoom != 100) x += fmt::format(" zoomScale=\"{0}\" zoomScaleNormal=\"{0}\"", f_.zoom);
    x += " workbookViewId=\"0\"";
    // The frozen pane's top-left cell is the first row that scrolls. With 4 frozen rows it is A5.
    if (f_.filas_congeladas > 0)
      x += fmt::format("><pane ySplit=\"{}\" topLeftCell=\"A{}\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                       "<selection pane=\"bottomLeft\"/></sheetView>",
                       f_.filas_congeladas, f_.filas_congeladas + 1);
    else
      x += "/>";
    x += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    std::string columnas;
    for (size_t c = 0; c < f_.columnas.size(); ++c) {
      const FormatoColumna& fc = f_.columnas[c];
      // Columns with neither a width nor a style are left to the default. A column with only a
      // style still needs a width, so it gets 8.43 without customWidth.
      if (fc.ancho <= 0 && fc.estilo == EstiloCelda::ninguno) continue;
      columnas += fmt::format("<col min=\"{0}\" max=\"{0}\" width=\"{1}\"", c + 1,
                              _numero(_ancho_guardado(fc.ancho > 0 ? fc.ancho : 8.43)));
      if (fc.estilo != EstiloCelda::ninguno) columnas += fmt::format(" style=\"{}\"", _xf(fc.estilo));
      if (fc.ancho > 0) columnas += " customWidth=\"1\"";
      columnas += "/>";
    }
    if (!columnas.empty()) x += "<cols>" + columnas + "</cols>";
    x += "<sheetData>";
    if (f_.nota) {
      // Only the first cell holds the note. The other cells are empty, but they are written so the
      // note style fills the merged area.
      std::vector<Valor> fila(nota_.size());
      fila[0] = Valor{*f_.nota};
      escribir_fila(x, 0, fila, nota_, f_.alto_filas_nota);
      // The second note row has only empty styled cells; the merge in final() joins it to the
      // first.
      escribir_fila(x, 1, std::vector<Valor>(nota_.size()), nota_, f_.alto_filas_nota);
    }
    if (!nombres_.empty()) escribir_fila(x, f_.fila_encabezado, nombres_, encabezado_);
  }

  // desde and hasta count from 0 within this sheet. They are shifted by h_.desde to find table
  // rows and placed below the header. For a part starting at table row 10, the piece 0..5 writes
  // table rows 10 to 14.
  void filas(std::string& x, size_t desde, size_t hasta) const {
    escribir_filas(x, h_.tabla, h_.desde + desde, h_.desde + hasta, f_.fila_encabezado + 1 + desde, datos_,
                   compartidos_);
  }

  // The note's merge covers rows 0 and 1, from column A to the note's last column.
  void final(std::string& x) const {
    std::vector<std::string> fusiones;
    if (f_.nota) fusiones.push_back(_rango(0, 0, 1, f_.ultima_columna_nota));
    if (!h_.procedencia.empty()) {
      // A title, then one line per cell; unwrapped, so each line reads across the empty cells beside it.
      const std::vector<ColumnaXml> titulo = {{"A", XF_TITULO_PROCEDENCIA, false}},
                                    linea = {{"A", XF_LINEA_PROCEDENCIA, false}};
      for (size_t i = 0; i < h_.procedencia.size(); ++i)
        escribir_fila(x, fila_procedencia_ + i, {Valor{h_.procedencia[i]}}, i == 0 ? titulo : linea);
    }
    x += "</sheetData>";
    // autoFilter, mergeCells and conditionalFormatting are written in this order, which is the
    // order the worksheet schema requires.
    x += fmt::format("<autoFilter ref=\"{}\"/>",
                     _rango(f_.fila_encabezado, 0, f_.filtro_ultima_fila, f_.filtro_ultima_columna));
    if (!fusiones.empty()) {
      x += fmt::format("<mergeCells count=\"{}\">", fusiones.size());
      for (const auto& r : fusiones) x += fmt::format("<mergeCell ref=\"{}\"/>", r);
      x += "</mergeCells>";
    }
    // Priorities go up across the whole sheet, so no two rules share one.
    int prioridad = 1;
    for (size_t i = 0; i < f_.condicionales.size();) {
      const FormatoCondicional& cf = f_.condicionales[i];
      const std::string rango = _rango(cf.primera_fila, cf.columna, cf.ultima_fila, cf.columna);
      x += fmt::format("<conditionalFormatting sqref=\"{}\">", rango);
      // Rules over the same range share one element.
      for (; i < f_.condicionales.size(); ++i) {
        const FormatoCondicional& r = f_.condicionales[i];
        if (_rango(r.primera_fila, r.columna, r.ultima_fila, r.columna) != rango) break;
        // Styles without a highlight produce no rule.
        if (_dxf(r.estilo) < 0) continue;
        x += fmt::format("<cfRule type=\"cellIs\" dxfId=\"{}\" priority=\"{}\" operator=\"{}\"><formula>{}</formula></cfRule>",
                         _dxf(r.estilo), prioridad++, r.igual ? "equal" : "notEqual", _numero(r.valor));
      }
      x += "</conditionalFormatting>";
    }
    x += R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
  }

  // Range of the filter, as the workbook's hidden name of the sheet refers to it.
  std::string rango_filtro() const {
    // Absolute references, as the hidden filter name uses. For a header on row index 3 and a
    // filter to row index 29, column F, the result is $A$4:$F$30.
    const auto absoluta = [](size_t f, size_t c) { return fmt::format("${}${}", letras_columna(c), f + 1); };
    // When the filter covers only the header cell in column A, the range is that one cell.
    if (f_.filtro_ultima_fila == f_.fila_encabezado && f_.filtro_ultima_columna == 0)
      return absoluta(f_.fila_encabezado, 0);
    return fmt::format("{}:{}", absoluta(f_.fila_encabezado, 0), absoluta(f_.filtro_ultima_fila, f_.filtro_ultima_columna));
  }

private:
  const HojaEscrita& h_;
  const FormatoHoja& f_;
  bool seleccionada_;
  const TextosDelLibro* compartidos_;
  std::vector<ColumnaXml> datos_, encabezado_, nota_;
  std::vector<Valor> nombres_;
  size_t fila_procedencia_ = 0;
  size_t ultima_fila_ = 0;
  size_t ultima_columna_ = 0;
};

// The workbook's table of shared strings: the pools of the sheets' texts, one
// after another, each pool's texts in its order.
struct TablaCompartidos {
  // Each pool's texts get the indices starting at its base offset, up to that offset plus its
  // size.
  std::vector<TextosDelLibro> pools;
  // The number of texts in all pools, written as uniqueCount.
  uint32_t total = 0;
  // Pools are found by the address of their source; the result is null for texts that were left
  // out of the table.
  const TextosDelLibro* de(const TextosCompartidos* t) const {
    for (const TextosDelLibro& p : pools)
      if (p.textos == t) return &p;
    return nullptr;
  }
};

std::shared_ptr<const TablaCompartidos> _tabla_compartidos(const std::vector<HojaEscrita>& hojas) {
  auto r = std::make_shared<TablaCompartidos>();
  for (const HojaEscrita& h : hojas) {
    const TextosCompartidos* t = h.tabla.compartidos();
    // Parts of one split table share the same pool, so the pool is added once. Pools that are
    // empty, or used only by empty parts, are skipped.
    if (!t || t->size() == 0 || h.desde == h.hasta || r->de(t)) continue;
    // The pool's base is the running total. With pools of 100 and 50 texts, the second starts at
    // 100 and the total is 150.
    TextosDelLibro p{t, r->total, {}};
    const uint32_t n = t->size();
    p.forma.resize(n);
    for (uint32_t i = 0; i < n; ++i) p.forma[i] = forma_texto_compartido(t->texto(i));
    r->total += n;
    r->pools.push_back(std::move(p));
  }
  return r;
}

// xl/sharedStrings.xml, in pieces of a few thousand texts.
EntradaZip _entrada_compartidos(const std::shared_ptr<const TablaCompartidos>& tabla) {
  constexpr uint32_t POR_TROZO = 32768;
  EntradaZip e{"xl/sharedStrings.xml", {}, false};
  // Captures its own copy of the shared pointer, like the pieces below, so the table lives as long
  // as any piece that may still run.
  const auto cabecera = [tabla](std::string& x) {
    x += CABECERA_XML;
    x += fmt::format("<sst xmlns=\"{}\" uniqueCount=\"{}\">", NS_HOJA, tabla->total);
  };
  // With no pools the entry has no pieces at all; escribir_libro_resultado adds the entry only
  // when the total is above 0.
  if (tabla->pools.empty()) return e;
  for (size_t p = 0; p < tabla->pools.size(); ++p) {
    const uint32_t n = static_cast<uint32_t>(tabla->pools[p].forma.size());
    for (uint32_t desde = 0; desde < n; desde += POR_TROZO) {
      const uint32_t hasta = std::min(n, desde + POR_TROZO);
      // The header goes with the first piece of the first pool and the closing tag with the last
      // piece of the last pool. The text in between follows pool order, so each text's position
      // matches its index.
      const bool primero = p == 0 && desde == 0, ultimo = p + 1 == tabla->pools.size() && hasta == n;
      e.trozos.push_back([tabla, p, desde, hasta, primero, ultimo, cabecera](std::string& x) {
        if (primero) cabecera(x);
        const TextosCompartidos& t = *tabla->pools[p].textos;
        for (uint32_t i = desde; i < hasta; ++i) escribir_texto_compartido(x, t.texto(i));
        if (ultimo) x += "</sst>";
      });
    }
  }
  return e;
}

// Table rows in one piece: about this many cells, so a piece is one or two megabytes of XML.
constexpr size_t CELDAS_POR_TROZO = 32768;

// ---------------------------------------------------------------------------
// Document properties and the record of what produced the workbook.

std::string _fecha_local(std::chrono::system_clock::time_point t) {
  // HoraLocal provides both the fields and the UTC offset, so the offset printed is the one in
  // force at that moment.
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  const HoraLocal local = hora_local(s);
  const std::tm& tm = local.campos;
  // The sign comes from the minutes and the hours and minutes from their absolute value. An offset
  // of -18000 seconds is -300 minutes, which prints as -05:00.
  const long minutos = local.desplazamiento_segundos / 60;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} {}{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, minutos < 0 ? '-' : '+',
                     std::abs(minutos) / 60, std::abs(minutos) % 60);
}

// The W3CDTF form in UTC that the document properties use.
std::string _fecha_utc(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  const std::tm tm = hora_utc(s);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Written as YYYYMMDD, the same digits as in the result's file name.
std::string _fecha_corte(const std::optional<std::chrono::year_month_day>& f) {
  if (!f) return "no indicada";
  return fmt::format("{:04}{:02}{:02}", static_cast<int>(f->year()), static_cast<unsigned>(f->month()),
                     static_cast<unsigned>(f->day()));
}

// (label, value) pairs of the record, in the order they are shown.
std::vector<std::pair<std::string, std::string>> _datos_procedencia(const ProcedenciaLibro& p) {
  std::vector<std::pair<std::string, std::string>> d;
  d.emplace_back("Programa", fmt::format("Validador ZEMA {}", VERSION_PROGRAMA));
  d.emplace_back("Ejecución", _fecha_local(p.ejecucion));
  d.emplace_back("Fecha de corte", _fecha_corte(p.fecha_corte));
  d.emplace_back("Tipo de cambio oficial", p.tipo_cambio ? texto_decimal(*p.tipo_cambio) : "no indicado");
  d.emplace_back("Edad mínima", p.edad_minima ? fmt::format("{} años", *p.edad_minima) : "no indicada");
  std::string desactivadas;
  // Joined with commas, in the order given.
  for (const auto& c : p.validaciones_desactivadas) desactivadas += (desactivadas.empty() ? "" : ", ") + c;
  d.emplace_back("Validaciones desactivadas", desactivadas.empty() ? "ninguna" : desactivadas);
  for (const ArchivoEntrada& a : p.archivos)
    d.emplace_back(a.etiqueta, a.error.empty()
                                   ? fmt::format("{}, {} bytes, SHA-256 {}", a.nombre, a.tamano, a.sha256)
                                   : fmt::format("{}, no se pudo leer: {}", a.nombre, a.error));
  return d;
}

// The first line is the title, which EscritorHoja::final styles differently from the rest.
std::vector<std::string> _lineas_procedencia(const ProcedenciaLibro& p) {
  std::vector<std::string> lineas = {"Procedencia de este libro"};
  for (const auto& [etiqueta, valor] : _datos_procedencia(p)) lineas.push_back(etiqueta + ": " + valor);
  return lineas;
}

std::string _propiedades_base(const std::optional<ProcedenciaLibro>& p) {
  // Uses the run's time when there is a record, so the created and modified dates match the
  // record; otherwise the current time.
  const auto ahora = p ? p->ejecucion : std::chrono::system_clock::now();
  const std::string programa = fmt::format("Validador ZEMA {}", VERSION_PROGRAMA);
  std::string x(CABECERA_XML);
  x += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
       "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  x += "<dc:title>Resultado de validación ICC</dc:title>";
  if (p) {
    x += fmt::format("<dc:subject>Fecha de corte {}</dc:subject>", _fecha_corte(p->fecha_corte));
    std::string descripcion;
    for (const auto& [etiqueta, valor] : _datos_procedencia(*p))
      descripcion += (descripcion.empty() ? "" : "\n") + etiqueta + ": " + valor;
    // The full record goes into the description, one item per line, with the same text treatment
    // as a cell, then escaped.
    x += "<dc:description>" + _escapado(texto_para_celda(descripcion)) + "</dc:description>";
  }
  x += "<dc:creator>" + programa + "</dc:creator><cp:lastModifiedBy>" + programa + "</cp:lastModifiedBy>";
  x += fmt::format("<dcterms:created xsi:type=\"dcterms:W3CDTF\">{0}</dcterms:created>"
                   "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">{0}</dcterms:modified>",
                   _fecha_utc(ahora));
  x += "</cp:coreProperties>";
  return x;
}

// Custom properties: one per item of the record, each value at most 255
// characters (longer ones continue in numbered properties), as Excel allows.
std::string _propiedades_personalizadas(const ProcedenciaLibro& p) {
  std::vector<std::pair<std::string, std::string>> propiedades;
  // Values are cut by characters, not bytes. A 600-character value becomes "Nombre (1)" and "(2)"
  // with 255 characters each, and "(3)" with 90.
  const auto agregar = [&](const std::string& nombre, const std::string& valor) {
    const std::string v = texto_para_celda(valor);
    if (contar_caracteres(v) <= 255) return propiedades.emplace_back(nombre, v), void();
    size_t parte = 1;
    for (size_t inicio = 0; inicio < v.size(); ++parte) {
      // Each piece starts where the last one ended in bytes, and _primeros_caracteres cuts at a
      // character boundary, so no UTF-8 sequence is split.
      const std::string trozo = _primeros_caracteres(v.substr(inicio), 255);
      propiedades.emplace_back(fmt::format("{} ({})", nombre, parte), trozo);
      inicio += trozo.size();
    }
  };
  // The program name and its version are stored apart, so the loop below starts at item 1 and
  // skips the combined Programa item.
  agregar("Programa", "Validador ZEMA");
  agregar("Versión del programa", VERSION_PROGRAMA);
  // The run's items (time, cut-off, rate, age, disabled validations); the files follow, one property per fact.
  const auto datos = _datos_procedencia(p);
  // Stops before the files, which are written next as separate facts.
  for (size_t i = 1; i < datos.size() - p.archivos.size(); ++i) agregar(datos[i].first, datos[i].second);
  for (const ArchivoEntrada& a : p.archivos) {
    agregar(a.etiqueta + ": archivo", a.nombre);
    if (a.error.empty()) {
      agregar(a.etiqueta + ": bytes", std::to_string(a.tamano));
      agregar(a.etiqueta + ": SHA-256", a.sha256);
    } else {
      agregar(a.etiqueta + ": error", a.error);
    }
  }
  std::string x(CABECERA_XML);
  x += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
       "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
  std::set<std::string> usados;
  int pid = 2;
  for (auto& [nombre, valor] : propiedades) {
    std::string unico = nombre;
    // Names that clash ignoring case get " (2)", " (3)" and so on, until they are unique.
    for (int k = 2; !usados.insert(a_minusculas(unico)).second; ++k) unico = fmt::format("{} ({})", nombre, k);
    // Property ids are unique and rise from 2; every property uses the same fmtid.
    x += fmt::format("<property fmtid=\"{{D5CDD505-2E9C-101B-9397-08002B2CF9AE}}\" pid=\"{}\" name=\"{}\">"
                     "<vt:lpwstr>{}</vt:lpwstr></property>",
                     pid++, _escapado(unico), _escapado(valor));
  }
  x += "</Properties>";
  return x;
}

// The content is shared, so copying the piece callback does not copy the text.
EntradaZip _entrada(std::string nombre, std::string contenido) {
  auto texto = std::make_shared<const std::string>(std::move(contenido));
  return {std::move(nombre), {[texto](std::string& x) { x += *texto; }}, false};
}

// The package around the sheets: content types, relationships, workbook, styles, theme and properties.
std::vector<EntradaZip> _partes_fijas(const std::vector<HojaEscrita>& hojas,
                                      const std::vector<std::shared_ptr<const EscritorHoja>>& escritores,
                                      const std::optional<ProcedenciaLibro>& procedencia, bool con_compartidos) {
  // The custom part exists only when there is a record. Its content type and its package
  // relationship must be added only in that case too.
  const bool personalizadas = procedencia.has_value();
  const auto tipo = [](std::string_view parte, std::string_view t) {
    return fmt::format("<Override PartName=\"/{}\" ContentType=\"{}{}\"/>", parte, TIPO_PREFIJO, t);
  };
  std::string tipos(CABECERA_XML);
  tipos += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  tipos += tipo("docProps/app.xml", "officedocument.extended-properties+xml");
  tipos += tipo("docProps/core.xml", "package.core-properties+xml");
  // Every optional part needs an Override here exactly when the part is written, or the package
  // lists a part that is missing, or has a part with no type.
  if (personalizadas) tipos += tipo("docProps/custom.xml", "officedocument.custom-properties+xml");
  tipos += tipo("xl/styles.xml", "officedocument.spreadsheetml.styles+xml");
  tipos += tipo("xl/theme/theme1.xml", "officedocument.theme+xml");
  tipos += tipo("xl/workbook.xml", "officedocument.spreadsheetml.sheet.main+xml");
  if (con_compartidos) tipos += tipo("xl/sharedStrings.xml", "officedocument.spreadsheetml.sharedStrings+xml");
  for (size_t i = 0; i < hojas.size(); ++i)
    tipos += tipo(fmt::format("xl/worksheets/sheet{}.xml", i + 1), "officedocument.spreadsheetml.worksheet+xml");
  tipos += "</Types>";

  std::string rels(CABECERA_XML);
  rels += fmt::format("<Relationships xmlns=\"{}\">", NS_PAQUETE);
  // rId1 to rId3 are fixed; rId4 is used only for the custom properties.
  rels += fmt::format("<Relationship Id=\"rId1\" Type=\"{}/officeDocument\" Target=\"xl/workbook.xml\"/>", NS_RELACIONES);
  rels += fmt::format("<Relationship Id=\"rId2\" Type=\"{}/metadata/core-properties\" Target=\"docProps/core.xml\"/>", NS_PAQUETE);
  rels += fmt::format("<Relationship Id=\"rId3\" Type=\"{}/extended-properties\" Target=\"docProps/app.xml\"/>", NS_RELACIONES);
  if (personalizadas)
    rels += fmt::format("<Relationship Id=\"rId4\" Type=\"{}/custom-properties\" Target=\"docProps/custom.xml\"/>", NS_RELACIONES);
  rels += "</Relationships>";

  std::string app(CABECERA_XML);
  app += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<Application>Validador ZEMA</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>";
  // The count of worksheets and the list of titles both come from hojas, so they always agree.
  app += fmt::format("<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
                     "</vt:variant><vt:variant><vt:i4>{0}</vt:i4></vt:variant></vt:vector></HeadingPairs>"
                     "<TitlesOfParts><vt:vector size=\"{0}\" baseType=\"lpstr\">",
                     hojas.size());
  for (const HojaEscrita& h : hojas) app += "<vt:lpstr>" + _escapado(h.nombre) + "</vt:lpstr>";
  app += "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
         "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged></Properties>";

  std::string libro(CABECERA_XML);
  libro += fmt::format("<workbook xmlns=\"{}\" xmlns:r=\"{}\">", NS_HOJA, NS_RELACIONES);
  libro += "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
           "<workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" "
           "windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets>";
  // Sheet i uses sheetId i+1 and relationship rId{i+1}, which must match the workbook
  // relationships written below.
  for (size_t i = 0; i < hojas.size(); ++i)
    libro += fmt::format("<sheet name=\"{}\" sheetId=\"{}\" r:id=\"rId{}\"/>", _escapado(hojas[i].nombre), i + 1, i + 1);
  libro += "</sheets><definedNames>";
  for (size_t i = 0; i < hojas.size(); ++i) {
    std::string citado = hojas[i].nombre;
    // Each apostrophe gets a second one in front of it, and the search skips both. O'Neil becomes
    // 'O''Neil' when quoted.
    for (size_t p = 0; (p = citado.find('\'', p)) != std::string::npos; p += 2) citado.insert(p, 1, '\'');
    // localSheetId counts from 0, while the sheet files count from 1.
    libro += fmt::format("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"{}\" hidden=\"1\">{}</definedName>",
                         i, _escapado("'" + citado + "'!" + escritores[i]->rango_filtro()));
  }
  libro += "</definedNames><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";

  std::string rels_libro(CABECERA_XML);
  rels_libro += fmt::format("<Relationships xmlns=\"{}\">", NS_PAQUETE);
  for (size_t i = 0; i < hojas.size(); ++i)
    rels_libro += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/worksheet\" Target=\"worksheets/sheet{}.xml\"/>",
                              i + 1, NS_RELACIONES, i + 1);
  // The theme, styles and shared strings take the ids after the n worksheets: n+1, n+2 and n+3.
  rels_libro += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/theme\" Target=\"theme/theme1.xml\"/>",
                            hojas.size() + 1, NS_RELACIONES);
  rels_libro += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/styles\" Target=\"styles.xml\"/>", hojas.size() + 2,
                            NS_RELACIONES);
  if (con_compartidos)
    rels_libro += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/sharedStrings\" Target=\"sharedStrings.xml\"/>",
                              hojas.size() + 3, NS_RELACIONES);
  rels_libro += "</Relationships>";

  std::vector<EntradaZip> partes;
  // [Content_Types].xml goes first in the archive, followed by the package relationships.
  partes.push_back(_entrada("[Content_Types].xml", std::move(tipos)));
  partes.push_back(_entrada("_rels/.rels", std::move(rels)));
  partes.push_back(_entrada("docProps/app.xml", std::move(app)));
  partes.push_back(_entrada("docProps/core.xml", _propiedades_base(procedencia)));
  if (personalizadas) partes.push_back(_entrada("docProps/custom.xml", _propiedades_personalizadas(*procedencia)));
  partes.push_back(_entrada("xl/workbook.xml", std::move(libro)));
  partes.push_back(_entrada("xl/_rels/workbook.xml.rels", std::move(rels_libro)));
  partes.push_back(_entrada("xl/styles.xml", _estilos_xml()));
  partes.push_back(_entrada("xl/theme/theme1.xml", std::string(TEMA_LIBRO_XML)));
  return partes;
}

}  // namespace

// The year has four digits, and the month and day two each, with leading zeros.
std::string crear_nombre_archivo_resultado(std::chrono::year_month_day fecha_corte) {
  return fmt::format("Resultado_Validacion_ICC_{:04}{:02}{:02}.xlsx", static_cast<int>(fecha_corte.year()),
                     static_cast<unsigned>(fecha_corte.month()), static_cast<unsigned>(fecha_corte.day()));
}

ArchivoEntrada describir_archivo_entrada(std::string etiqueta, const std::filesystem::path& ruta,
                                         const std::atomic<bool>* parar) {
  ArchivoEntrada a;
  a.etiqueta = std::move(etiqueta);
  // Only the file name is recorded, not its folder.
  a.nombre = ruta.filename().string();
  // A path that is not a regular file gets its reason and is not read at all.
  if (const auto motivo = motivo_no_regular(ruta)) {
    a.error = *motivo;
    return a;
  }
  try {
    const HuellaArchivo h = huella_archivo(ruta, parar);
    a.tamano = h.tamano;
    a.sha256 = h.sha256;
  } catch (const std::system_error& e) {
    a.error = _motivo_lectura(e.code().value());
  }
  return a;
}

void escribir_libro_resultado(const std::filesystem::path& ruta_salida, const std::vector<HojaLibro>& tablas,
                              const OpcionesLibro& opciones) {
  // A workbook holds at least one sheet.
  static const TablaValores TABLA_VACIA;
  // An empty list of tables still yields a valid workbook with one empty sheet.
  const std::vector<HojaLibro> hoja_vacia = {HojaLibro{"Hoja1", TABLA_VACIA}};
  const std::vector<std::string> procedencia =
      opciones.procedencia ? _lineas_procedencia(*opciones.procedencia) : std::vector<std::string>{};
  // Names and column counts are checked here, before anything is written, so a bad name leaves the
  // target untouched.
  std::vector<HojaEscrita> hojas =
      _repartir(ruta_salida, tablas.empty() ? hoja_vacia : tablas, opciones.filas_maximas_hoja, procedencia);

  std::error_code ec;
  // A folder at the target path is reported up front with the EISDIR reason. If the check itself
  // fails, it counts as not a folder.
  if (fs::is_directory(ruta_salida, ec)) _fallar(ruta_salida, _motivo_sistema(EISDIR));
  try {
    // The workbook is written to a temporary file; the target changes only at confirmar().
    ArchivoTemporal temporal(ruta_salida);
    const std::shared_ptr<const TablaCompartidos> compartidos = _tabla_compartidos(hojas);
    std::vector<std::shared_ptr<const EscritorHoja>> escritores;
    // zip64 must be set before the sheet's entry is built, and the first sheet is the selected
    // one. Each writer gets its table's pool, or null when the table has no shared texts.
    for (size_t i = 0; i < hojas.size(); ++i) {
      hojas[i].zip64 = _necesita_zip64(hojas[i]);
      escritores.push_back(
          std::make_shared<const EscritorHoja>(hojas[i], i == 0, compartidos->de(hojas[i].tabla.compartidos())));
    }
    // Built after the writers, because the workbook's filter names need each writer's filter
    // range.
    std::vector<EntradaZip> entradas = _partes_fijas(hojas, escritores, opciones.procedencia, compartidos->total > 0);
    if (compartidos->total > 0) entradas.push_back(_entrada_compartidos(compartidos));
    // Counts pieces across all sheets, so progress can be reported in archive order while pieces
    // are built in parallel.
    uint64_t orden = 0;  // of the pieces, in archive order, for the run's progress
    for (size_t i = 0; i < hojas.size(); ++i) {
      const std::shared_ptr<const EscritorHoja>& escritor = escritores[i];
      EntradaZip e{fmt::format("xl/worksheets/sheet{}.xml", i + 1), {}, hojas[i].zip64};
      const size_t filas = escritor->filas();
      // Rows per piece come from about 32768 cells, with a minimum of 16 rows. With 20 columns
      // that is 1638 rows, so 5000 rows make 4 pieces.
      const size_t por_trozo =
          std::max<size_t>(16, CELDAS_POR_TROZO / std::max<size_t>(1, hojas[i].tabla.columnas().size()));
      // A sheet with no rows still gets one piece, which writes its header and closing XML.
      const size_t trozos = std::max<size_t>(1, (filas + por_trozo - 1) / por_trozo);
      for (size_t t = 0; t < trozos; ++t) {
        const size_t desde = t * por_trozo, hasta = std::min(filas, desde + por_trozo);
        const bool primero = t == 0, ultimo = t + 1 == trozos;
        // Each piece holds a shared pointer to its writer, which keeps the writer alive while the
        // pieces run. The total is 0 when the sheet is a single piece, so no row count is reported
        // for it.
        e.trozos.push_back([escritor, desde, hasta, primero, ultimo, orden = orden++,
                            fase = "Escribiendo " + hojas[i].nombre, total = trozos > 1 ? filas : 0](std::string& x) {
          avance_ordenado_en_curso(orden, fase, desde, total);
          if (primero) escritor->cabecera(x);
          escritor->filas(x, desde, hasta);
          if (ultimo) escritor->final(x);
        });
      }
      entradas.push_back(std::move(e));
    }
    // igzip's level 1: a sixth less work than level 2 for a workbook under 1 % larger.
    escribir_zip(temporal.fd(), entradas, {opciones.hilos, 1});
    // From here the run can no longer be stopped: the workbook replaces the file.
    empezar_guardado_en_curso();
    temporal.confirmar();
  } catch (const ErrorZema&) {
    throw;
  } catch (const std::system_error& e) {
    _fallar(ruta_salida, _motivo_sistema(e.code().value()));
  } catch (const std::bad_alloc&) {
    _fallar(ruta_salida, _motivo_sistema(ENOMEM));
  } catch (const std::length_error&) {
    _fallar(ruta_salida, "una hoja supera el tamaño que admite el formato");
  } catch (const std::exception&) {
    _fallar(ruta_salida, "error interno al escribir el libro");
  }
}

}  // namespace zema
