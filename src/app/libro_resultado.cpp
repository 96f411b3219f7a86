/*
 * Writes the validation result workbook with libxlsxwriter. escribir_libro_resultado lays out each
 * sheet and rejects any table too large for a worksheet before touching the disk. It then builds
 * the workbook in a hidden temporary file beside the target through LibroTemporal and writes each
 * sheet with EscritorHoja. Finally it saves, syncs and renames the file over the target. Every
 * failure throws ErrorZema with a Spanish reason drawn from errno or the library error, and
 * LibroTemporal's destructor frees the workbook and deletes the temporary file.
 */
#include "app/libro_resultado.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "app/formato_libro.h"
#include "intake/error.h"
#include "intake/texto.h"

namespace zema {

namespace {

namespace fs = std::filesystem;

// Formatos is indexed by EstiloCelda value, so the array size assumes diferencia is the highest
// value used as an index.
constexpr size_t NUM_ESTILOS = static_cast<size_t>(EstiloCelda::diferencia) + 1;
using Formatos = std::array<lxw_format*, NUM_ESTILOS>;

[[noreturn]] void _fallar(const fs::path& ruta, const std::string& motivo) {
  throw ErrorZema(fmt::format("No se pudo guardar el libro de resultados en {}: {}.", ruta.string(), motivo));
}

// Reason of a failed system call, in Spanish and independent of the locale.
std::string _motivo_sistema(int codigo) {
  switch (codigo) {
    case ENOENT:
    case ENOTDIR: return "la carpeta no existe";
    case EACCES:
    case EPERM: return "no hay permiso de escritura en la carpeta";
    case EROFS: return "la carpeta está en un medio de solo lectura";
    case ENOSPC:
    case EDQUOT: return "no queda espacio en el disco";
    case EBUSY:
    case ETXTBSY: return "el archivo está en uso por otro programa";
    case EISDIR: return "ya existe una carpeta con ese nombre";
    case ENAMETOOLONG: return "la ruta es demasiado larga";
    case EMFILE:
    case ENFILE: return "hay demasiados archivos abiertos";
    case EIO: return "error de lectura o escritura en el disco";
    case ENOMEM: return "memoria insuficiente";
    default: return fmt::format("error del sistema (código {})", codigo);
  }
}

// Reason of a failed library call. A system error left by the call says more,
// but only the codes a write can really fail with: others may be stale.
std::string _motivo_libreria(lxw_error error, int codigo_sistema) {
  // The first switch trusts only errno values a write can genuinely leave; every other case is
  // explained from the library's own error.
  switch (codigo_sistema) {
    case ENOSPC: case EDQUOT: case EACCES: case EPERM: case EROFS:
    case EIO: case EMFILE: case ENFILE: case ENOMEM:
      return _motivo_sistema(codigo_sistema);
    default: break;
  }
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return "memoria insuficiente";
    case LXW_ERROR_CREATING_XLSX_FILE: return "no se pudo crear el archivo";
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE: return "falló un archivo temporal de la carpeta";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE: return "no se pudo escribir el archivo comprimido (¿disco lleno?)";
    default: return fmt::format("error al escribir el libro (código {})", static_cast<int>(error));
  }
}

// Horizontal and vertical alignment are separate properties in libxlsxwriter, so setting both
// centres the cell both ways.
lxw_format* _formato(lxw_workbook* libro, const char* numero, bool centrado_h, bool centrado_v) {
  lxw_format* f = workbook_add_format(libro);
  if (numero) format_set_num_format(f, numero);
  if (centrado_h) format_set_align(f, LXW_ALIGN_CENTER);
  if (centrado_v) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
  return f;
}

Formatos _crear_formatos(lxw_workbook* libro) {
  // Zero-initialised, so styles not created here, such as ninguno, stay null and cells get the
  // default format.
  Formatos f{};
  const auto fijar = [&](EstiloCelda e, lxw_format* formato) { f[static_cast<size_t>(e)] = formato; };

  lxw_format* encabezado = _formato(libro, nullptr, true, true);
  format_set_bold(encabezado);
  format_set_font_color(encabezado, 0xFFFFFF);
  format_set_bg_color(encabezado, 0x1F4E78);
  format_set_border(encabezado, LXW_BORDER_THIN);
  format_set_text_wrap(encabezado);
  fijar(EstiloCelda::encabezado, encabezado);

  lxw_format* nota = _formato(libro, nullptr, false, true);
  format_set_bold(nota);
  format_set_font_color(nota, 0x1F4E78);
  format_set_bg_color(nota, 0xD9EAF7);
  format_set_border(nota, LXW_BORDER_THIN);
  format_set_align(nota, LXW_ALIGN_LEFT);
  format_set_text_wrap(nota);
  fijar(EstiloCelda::nota, nota);

  lxw_format* texto = workbook_add_format(libro);
  format_set_text_wrap(texto);
  format_set_align(texto, LXW_ALIGN_VERTICAL_TOP);
  fijar(EstiloCelda::texto, texto);

  fijar(EstiloCelda::numero, _formato(libro, "#,##0", false, false));
  fijar(EstiloCelda::dinero, _formato(libro, "#,##0.00", false, false));
  fijar(EstiloCelda::porcentaje, _formato(libro, "0.00%", false, false));
  fijar(EstiloCelda::centrado, _formato(libro, nullptr, true, true));
  fijar(EstiloCelda::numero_centrado, _formato(libro, "#,##0", true, true));
  fijar(EstiloCelda::dinero_centrado, _formato(libro, "#,##0.00", true, true));
  fijar(EstiloCelda::porcentaje_centrado, _formato(libro, "0.00%", true, true));

  lxw_format* ok = _formato(libro, nullptr, true, false);
  format_set_bg_color(ok, 0xE2F0D9);
  format_set_font_color(ok, 0x375623);
  fijar(EstiloCelda::ok, ok);

  lxw_format* diferencia = _formato(libro, nullptr, true, false);
  format_set_bg_color(diferencia, 0xFCE4D6);
  format_set_font_color(diferencia, 0x9C0006);
  fijar(EstiloCelda::diferencia, diferencia);
  return f;
}

// Owns the workbook being built and its temporary file until the final rename.
class LibroTemporal {
public:
  explicit LibroTemporal(const fs::path& destino) : destino_(destino) {}
  LibroTemporal(const LibroTemporal&) = delete;
  LibroTemporal& operator=(const LibroTemporal&) = delete;
  // Frees the workbook only if confirmar never closed it, and removes the temporary file unless
  // confirmar cleared its path after the rename.
  ~LibroTemporal() {
    if (libro_) lxw_workbook_free(libro_);
    if (!temporal_.empty()) {
      std::error_code ec;
      fs::remove(temporal_, ec);
    }
  }

  // Reserves a fresh hidden file name beside the target (created empty, so the
  // final workbook gets the usual permissions) and opens the workbook on it.
  void abrir() {
    fs::path carpeta = destino_.parent_path();
    // A bare file name puts the temporary file in the current directory.
    if (carpeta.empty()) carpeta = ".";
    std::error_code ec;
    // A directory at the target path is rejected before any file is created.
    if (fs::is_directory(destino_, ec)) _fallar(destino_, _motivo_sistema(EISDIR));
    std::random_device azar;
    // O_EXCL guarantees a name no one else holds. On EEXIST a new random suffix is tried, up to
    // 102 times; any other error fails at once.
    for (int intento = 0; temporal_.empty(); ++intento) {
      const fs::path candidato =
          carpeta / fmt::format(".{}.tmp-{:08x}", destino_.filename().string(), azar());
      const int fd = ::open(candidato.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        temporal_ = candidato;
      } else if (errno != EEXIST || intento > 100) {
        _fallar(destino_, _motivo_sistema(errno));
      }
    }
    // Kept as a member because opciones.tmpdir points into this string while the workbook is
    // alive.
    directorio_temporal_ = carpeta.string();
    lxw_workbook_options opciones{};
    // In constant-memory mode rows must be written in ascending order, so EscritorHoja writes the
    // note, then the header, then the data rows top to bottom.
    opciones.constant_memory = LXW_TRUE;
    opciones.tmpdir = directorio_temporal_.data();
    opciones.use_zip64 = LXW_FALSE;
    libro_ = workbook_new_opt(temporal_.c_str(), &opciones);
    if (!libro_) _fallar(destino_, "no se pudo crear el libro");
  }

  lxw_workbook* libro() const { return libro_; }

  // Saves the workbook, flushes it to disk and renames it over the target.
  void confirmar() {
    // Cleared so that codigo reflects only what workbook_close leaves behind.
    errno = 0;
    const lxw_error error = workbook_close(libro_);
    const int codigo = errno;
    libro_ = nullptr;  // workbook_close frees it, also on failure
    if (error != LXW_NO_ERROR) _fallar(destino_, _motivo_libreria(error, codigo));
    const int fd = ::open(temporal_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) _fallar(destino_, _motivo_sistema(errno));
    // Reopens the closed file and syncs it, so the data reaches the disk before the rename makes
    // it visible. errno is captured before close can overwrite it.
    const bool guardado = ::fsync(fd) == 0;
    const int codigo_sync = errno;
    ::close(fd);
    if (!guardado) _fallar(destino_, _motivo_sistema(codigo_sync));
    std::error_code ec;
    fs::rename(temporal_, destino_, ec);
    if (ec) _fallar(destino_, _motivo_sistema(ec.value()));
    // Cleared so the destructor does not delete the file that now sits at the target.
    temporal_.clear();
  }

private:
  fs::path destino_;
  fs::path temporal_;
  std::string directorio_temporal_;
  lxw_workbook* libro_ = nullptr;
};

// Writes one sheet: note, column settings, header row, data rows in order, highlights.
class EscritorHoja {
public:
  // Holds references to the path, the sheet name and the formats, so it must not outlive them;
  // escribir_libro_resultado uses it as a temporary.
  EscritorHoja(const fs::path& destino, const std::string& hoja, lxw_worksheet* ws, const Formatos& formatos)
      : destino_(destino), hoja_(hoja), ws_(ws), formatos_(formatos) {}

  void escribir(const TablaValores& tabla, const FormatoHoja& f) {
    for (size_t c = 0; c < f.columnas.size(); ++c) {
      const FormatoColumna& fc = f.columnas[c];
      // Columns with neither a width nor a style are left alone; a style without a width keeps the
      // default width.
      if (fc.ancho <= 0 && fc.estilo == EstiloCelda::ninguno) continue;
      _comprobar(worksheet_set_column(ws_, _col(c), _col(c), fc.ancho > 0 ? fc.ancho : LXW_DEF_COL_WIDTH,
                                      _fmt(fc.estilo)));
    }
    worksheet_freeze_panes(ws_, _fila(f.filas_congeladas), 0);
    worksheet_set_zoom(ws_, static_cast<uint16_t>(f.zoom));
    _comprobar(worksheet_autofilter(ws_, _fila(f.fila_encabezado), 0, _fila(f.filtro_ultima_fila),
                                    _col(f.filtro_ultima_columna)));

    // The note is merged over rows 0 and 1, from the first column to ultima_columna_nota, and both
    // rows get alto_filas_nota as height.
    if (f.nota) {
      _comprobar(worksheet_set_row(ws_, 0, f.alto_filas_nota, nullptr));
      const std::string nota = _texto_celda(*f.nota);
      _comprobar(worksheet_merge_range(ws_, 0, 0, 1, _col(f.ultima_columna_nota), nota.c_str(),
                                       _fmt(EstiloCelda::nota)));
      _comprobar(worksheet_set_row(ws_, 1, f.alto_filas_nota, nullptr));
    }

    // Header cells are written with vacias_con_formato set, so even an empty header name gets the
    // header style.
    const lxw_row_t h = _fila(f.fila_encabezado);
    for (size_t c = 0; c < tabla.columnas.size(); ++c)
      _escribir_valor(h, c, Valor{tabla.columnas[c]}, _fmt(EstiloCelda::encabezado), true);

    // Each column's data cells use estilo_celdas when it is set, else the column style. Blank
    // cells are written only when estilo_celdas is set, and columns beyond f.columnas get no
    // format and no blanks.
    std::vector<lxw_format*> estilo_celdas(tabla.columnas.size(), nullptr);
    std::vector<bool> con_vacias(tabla.columnas.size(), false);
    for (size_t c = 0; c < tabla.columnas.size() && c < f.columnas.size(); ++c) {
      const FormatoColumna& fc = f.columnas[c];
      estilo_celdas[c] = _fmt(fc.estilo_celdas.value_or(fc.estilo));
      con_vacias[c] = fc.estilo_celdas.has_value();
    }
    for (size_t i = 0; i < tabla.filas.size(); ++i) {
      const auto& fila = tabla.filas[i];
      // Data starts right below the header: a header on row 3 puts the first data row on row 4.
      // Values beyond the header count are dropped.
      const lxw_row_t r = h + 1 + static_cast<lxw_row_t>(i);
      for (size_t c = 0; c < tabla.columnas.size() && c < fila.size(); ++c)
        _escribir_valor(r, c, fila[c], estilo_celdas[c], con_vacias[c]);
      // Cells past the end of a short row are empty.
      for (size_t c = fila.size(); c < tabla.columnas.size(); ++c)
        if (con_vacias[c]) _comprobar(worksheet_write_blank(ws_, r, _col(c), estilo_celdas[c]));
    }

    // Each conditional format covers one column, from primera_fila to ultima_fila, and compares
    // for equality or inequality with cf.valor.
    for (const FormatoCondicional& cf : f.condicionales) {
      lxw_conditional_format regla{};
      regla.type = LXW_CONDITIONAL_TYPE_CELL;
      regla.criteria = cf.igual ? LXW_CONDITIONAL_CRITERIA_EQUAL_TO : LXW_CONDITIONAL_CRITERIA_NOT_EQUAL_TO;
      regla.value = cf.valor;
      regla.format = _fmt(cf.estilo);
      _comprobar(worksheet_conditional_format_range(ws_, _fila(cf.primera_fila), _col(cf.columna),
                                                    _fila(cf.ultima_fila), _col(cf.columna), &regla));
    }
  }

private:
  lxw_format* _fmt(EstiloCelda e) const { return formatos_[static_cast<size_t>(e)]; }
  static lxw_row_t _fila(size_t f) { return static_cast<lxw_row_t>(f); }
  static lxw_col_t _col(size_t c) { return static_cast<lxw_col_t>(c); }

  // Passes 0 as the system code because errno is not reset before these calls, so only the library
  // error is explained.
  void _comprobar(lxw_error error) const {
    if (error != LXW_NO_ERROR)
      _fallar(destino_, fmt::format("hoja {}: {}", hoja_, _motivo_libreria(error, 0)));
  }

  // A text as a cell can hold it: valid UTF-8, at most CARACTERES_MAXIMOS_CELDA characters.
  static std::string _texto_celda(const std::string& texto) {
    std::string t = es_utf8_valido(texto) ? texto : limpiar_utf8(texto);
    // The byte count is checked first, since a text of at most CARACTERES_MAXIMOS_CELDA bytes
    // cannot hold more characters than that.
    if (t.size() > CARACTERES_MAXIMOS_CELDA && contar_caracteres(t) > CARACTERES_MAXIMOS_CELDA) {
      size_t caracteres = 0, corte = 0;
      // Counts only UTF-8 lead bytes and cuts at the lead byte of the first character over the
      // limit, so no character is split. With a limit of 3, "añoX" is cut at byte 4 and keeps
      // "año".
      for (; corte < t.size(); ++corte)
        if ((static_cast<unsigned char>(t[corte]) & 0xC0) != 0x80 && caracteres++ == CARACTERES_MAXIMOS_CELDA)
          break;
      t.resize(corte);
    }
    return t;
  }

  // Text stays text, numbers numeric, booleans boolean; an empty value is a
  // formatted blank when `vacias_con_formato`, otherwise no cell at all.
  void _escribir_valor(lxw_row_t r, size_t c, const Valor& v, lxw_format* formato, bool vacias_con_formato) {
    const lxw_col_t col = _col(c);
    const auto blanco = [&] {
      if (vacias_con_formato) _comprobar(worksheet_write_blank(ws_, r, col, formato));
    };
    // Indices follow the order of Valor's alternatives: 0 empty, 1 text, 2 integer, 3 double, any
    // other bool. Reordering Valor changes what each case receives.
    switch (v.index()) {
      case 0: blanco(); return;
      case 1: {
        const std::string& s = std::get<std::string>(v);
        if (s.empty()) return blanco();
        // Common path: short, valid text is written without making a copy.
        if (s.size() <= CARACTERES_MAXIMOS_CELDA && es_utf8_valido(s))
          _comprobar(worksheet_write_string(ws_, r, col, s.c_str(), formato));
        else
          _comprobar(worksheet_write_string(ws_, r, col, _texto_celda(s).c_str(), formato));
        return;
      }
      case 2:
        _comprobar(worksheet_write_number(ws_, r, col, static_cast<double>(std::get<int64_t>(v)), formato));
        return;
      case 3: {
        const double d = std::get<double>(v);
        // NaN becomes a blank, and infinities are written as the text "inf" or "-inf" rather than
        // as numbers.
        if (std::isnan(d)) return blanco();
        if (std::isinf(d))
          _comprobar(worksheet_write_string(ws_, r, col, d < 0 ? "-inf" : "inf", formato));
        else
          _comprobar(worksheet_write_number(ws_, r, col, d, formato));
        return;
      }
      default: _comprobar(worksheet_write_boolean(ws_, r, col, std::get<bool>(v) ? 1 : 0, formato)); return;
    }
  }

  const fs::path& destino_;
  const std::string& hoja_;
  lxw_worksheet* ws_;
  const Formatos& formatos_;
};

// Stops before anything is written when a table cannot fit in a worksheet.
void _comprobar_tamanos(const fs::path& destino,
                        const std::vector<std::pair<std::string, TablaValores>>& dfs_hojas,
                        const std::vector<FormatoHoja>& formatos) {
  // formatos is expected to be parallel to dfs_hojas. Rows needed equal the header row index plus
  // one plus the data rows: a header at row 3 with 100 rows needs 104.
  for (size_t i = 0; i < dfs_hojas.size(); ++i) {
    const auto& [hoja, tabla] = dfs_hojas[i];
    const size_t filas = formatos[i].fila_encabezado + 1 + tabla.filas.size();
    if (filas > FILAS_MAXIMAS_HOJA)
      _fallar(destino, fmt::format("la hoja {} necesita {} filas y una hoja admite como máximo {}", hoja,
                                   filas, FILAS_MAXIMAS_HOJA));
    if (tabla.columnas.size() > COLUMNAS_MAXIMAS_HOJA)
      _fallar(destino, fmt::format("la hoja {} tiene {} columnas y una hoja admite como máximo {}", hoja,
                                   tabla.columnas.size(), COLUMNAS_MAXIMAS_HOJA));
  }
}

}  // namespace

// Year, month and day zero-padded to eight digits, with no separators.
std::string crear_nombre_archivo_resultado(std::chrono::year_month_day fecha_corte) {
  return fmt::format("Resultado_Validacion_ICC_{:04}{:02}{:02}.xlsx", static_cast<int>(fecha_corte.year()),
                     static_cast<unsigned>(fecha_corte.month()), static_cast<unsigned>(fecha_corte.day()));
}

void escribir_libro_resultado(const std::filesystem::path& ruta_salida,
                              const std::vector<std::pair<std::string, TablaValores>>& dfs_hojas,
                              const std::map<std::string, int>& filas_inicio) {
  // Layouts are computed first and checked against sheet limits, so an oversized table fails
  // before any temporary file exists.
  const std::vector<FormatoHoja> formatos = aplicar_formatos_excel(dfs_hojas, filas_inicio);
  _comprobar_tamanos(ruta_salida, dfs_hojas, formatos);

  LibroTemporal temporal(ruta_salida);
  temporal.abrir();
  lxw_workbook* libro = temporal.libro();
  const Formatos estilos = _crear_formatos(libro);
  for (size_t i = 0; i < dfs_hojas.size(); ++i) {
    const auto& [hoja, tabla] = dfs_hojas[i];
    // An invalid or repeated sheet name aborts the whole workbook; the temporary file is then
    // removed by LibroTemporal's destructor.
    if (workbook_validate_sheet_name(libro, hoja.c_str()) != LXW_NO_ERROR)
      _fallar(ruta_salida, fmt::format("el nombre de hoja \"{}\" no es válido o está repetido", hoja));
    // Reset so that a null worksheet is reported with an errno from this call only.
    errno = 0;
    lxw_worksheet* ws = workbook_add_worksheet(libro, hoja.c_str());
    if (!ws) _fallar(ruta_salida, _motivo_libreria(LXW_ERROR_CREATING_TMPFILE, errno));
    EscritorHoja(ruta_salida, hoja, ws, estilos).escribir(tabla, formatos[i]);
  }
  // Confirmed only after every sheet is written, so an exception on any sheet leaves the target
  // untouched.
  temporal.confirmar();
}

}  // namespace zema
