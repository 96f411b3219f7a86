/*
 * Fuzz entry points that feed arbitrary bytes to the delimited-text reader, the xlsx reader (raw,
 * assembled from parts, or grown from a repeated chunk), the reference JSON loaders and the number
 * and date conversions. Each entry accepts an ErrorZema as an outcome once its message is readable
 * UTF-8 without control bytes, and signals a broken property through _fallar. Properties checked
 * include UTF-8 output, agreement between the two splitting ways, values that read back unchanged
 * and catalogues of the expected size. Reference-file entries write the input into a temporary
 * installation whose directories are set in the environment only while an InstalacionTemporal
 * lives. The ISC-rule and account entries reset their caches before and after each input.
 */
#include "entradas_fuzz.h"

#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "accounting/catalogo_cuentas.h"
#include "nucleo/fechas.h"
#include "coverage/cobertura.h"
#include "coverage/reglas_isc.h"
#include "intake/carga.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "intake/lector_texto.h"
#include "intake/lector_texto_interno.h"
#include "intake/lector_xlsx.h"
#include "nucleo/texto.h"
#include "intake/validacion_campos.h"
#include "reference/catalogos.h"
#include "reference/configuracion.h"
#include "reference/estructura.h"
#include "reference/recursos.h"

namespace zema::fuzz {

namespace {

namespace fs = std::filesystem;

// Every broken property in this file ends here, with a description of what failed.
[[noreturn]] void _fallar(const std::string& que) { throw FalloPropiedad(que); }

// Text shown in a fault: control and non-ASCII bytes as \xNN.
std::string _visible(std::string_view t) {
  // Only the first 200 bytes are shown; for example, a tab becomes \x09 and a two-byte UTF-8
  // letter becomes two escapes.
  std::string r;
  for (const char ch : t.substr(0, 200)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      r.push_back(ch);
    } else {
      // Five bytes hold the backslash, the x, two hex digits and the terminating NUL.
      char b[5];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      r += b;
    }
  }
  return r;
}

void _utf8(std::string_view t, const char* donde) {
  if (!es_utf8_valido(t)) _fallar(std::string(donde) + " no es UTF-8 válido: " + _visible(t));
}

// A message for the user: valid UTF-8 and no control characters but line breaks,
// so that no byte of a broken file reaches the terminal.
void _mensaje(const ErrorZema& e) {
  const std::string_view m = e.what();
  _utf8(m, "mensaje de error");
  for (const char ch : m) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Tab and carriage return are rejected too; line feed is the only control byte allowed.
    if ((c < 0x20 && c != '\n') || c == 0x7F) _fallar("mensaje de error con bytes de control: " + _visible(m));
  }
  if (m.empty()) _fallar("mensaje de error vacío");
}

// Runs `f`; an ErrorZema is an accepted outcome once its message is checked.
template <typename F>
bool _tolerar(F&& f) {
  // Any exception other than an ErrorZema passes straight to the caller.
  try {
    f();
    return true;
  } catch (const ErrorZema& e) {
    // The error is accepted only after its message passes the checks; false lets callers skip the
    // steps that need a result.
    _mensaje(e);
    return false;
  }
}

void _comprobar_hallazgos(const std::vector<FilaInconsistencia>& hallazgos) {
  for (const FilaInconsistencia& h : hallazgos)
    for (const std::string* t : {&h.archivo, &h.registro, &h.regla, &h.campo, &h.valor, &h.valor_esperado, &h.detalle})
      _utf8(*t, "texto de un hallazgo");
}

// Every expected column exists and every cell is UTF-8 text.
void _comprobar_tabla(const Tabla& tabla, const std::vector<std::string>& esperadas) {
  // Property: a load that did not throw has every expected column, whatever the input's header
  // held.
  for (const auto& c : esperadas)
    if (!tabla.tiene_columna(c)) _fallar("falta la columna esperada " + c);
  for (const auto& c : tabla.columnas()) _utf8(c, "nombre de columna");
  for (size_t f = 0; f < tabla.num_filas(); ++f)
    for (size_t c = 0; c < tabla.num_columnas(); ++c) _utf8(tabla.celda(f, c), "celda");
}

// The five columns of the test file; DEFINICIONES gives one specification per column, in the same
// order.
const std::vector<std::string> COLUMNAS = {"id_credito", "id_persona", "nombre", "saldo", "fecha_otorgamiento"};
const EspecificacionesArchivo DEFINICIONES = {
    {"id_credito", "varchar", 20, 0, 0},      {"id_persona", "int", 10, 0, 0}, {"nombre", "char", 0, 0, 1},
    {"saldo", "numeric", 18, 2, 0},           {"fecha_otorgamiento", "date", 8, 0, 1},
};

// The loader's steps after a reader, then the field checks on the cleaned cells.
void _revisar_carga(ResultadoCarga& carga) {
  // Called outside _tolerar by the entry points, so an exception raised from here reaches whoever
  // called the entry point.
  revisar_columnas(carga, COLUMNAS, "ICC_Prueba", &ALIAS_CAMPOS);
  _comprobar_tabla(carga.tabla, COLUMNAS);
  _comprobar_hallazgos(carga.inconsistencias);
  // Cells are cleaned in place before the field checks, so the checks see cleaned values.
  carga.tabla.transformar_celdas([](std::string_view v) { return limpiar_texto(v); });
  _comprobar_hallazgos(validar_datos_genericos_archivo(carga.tabla, DEFINICIONES, "ICC_Prueba").a_vector());
}

// ---------------------------------------------------------------- reference files

// A temporary installation shared by the calls of one process, set as the
// program's two directories for the length of one call only.
class InstalacionTemporal {
public:
  // Both old values are saved before being overwritten, so the destructor can put them back; an
  // unset variable is unset again rather than set to empty.
  InstalacionTemporal() : anterior_(_leer(VARIABLE_DIR_RECURSOS), _leer(VARIABLE_DIR_EJECUTABLE)) {
    ::setenv(VARIABLE_DIR_RECURSOS, raiz().string().c_str(), 1);
    ::setenv(VARIABLE_DIR_EJECUTABLE, raiz().string().c_str(), 1);
  }
  ~InstalacionTemporal() {
    _restaurar(VARIABLE_DIR_RECURSOS, anterior_.first);
    _restaurar(VARIABLE_DIR_EJECUTABLE, anterior_.second);
  }
  // Copying is deleted: a copy's destructor would restore the variables a second time.
  InstalacionTemporal(const InstalacionTemporal&) = delete;
  InstalacionTemporal& operator=(const InstalacionTemporal&) = delete;

  // Writes `datos` at `relativa` inside the installation, removing every other reference file.
  fs::path escribir(const fs::path& relativa, std::string_view datos) const {
    std::error_code ec;
    // Every entry under ValidadorZEMA and config.json are removed before each write, so the
    // installation holds only the current input's file; failures are ignored through ec.
    for (const auto& e : fs::directory_iterator(raiz() / "ValidadorZEMA", ec)) fs::remove_all(e.path(), ec);
    fs::remove(raiz() / "config.json", ec);
    const fs::path ruta = raiz() / relativa;
    // Binary and truncating, so the bytes land exactly as given, NUL and CR included.
    std::ofstream(ruta, std::ios::binary | std::ios::trunc).write(datos.data(), static_cast<std::streamsize>(datos.size()));
    return ruta;
  }

  // The root is created on first use and shared by every instance in the process; its static
  // destructor removes it at exit.
  static const fs::path& raiz() {
    static const Raiz r;
    return r.ruta;
  }

private:
  struct Raiz {
    Raiz() {
      std::string plantilla = (fs::temp_directory_path() / "zema_fuzz_XXXXXX").string();
      // mkdtemp replaces the trailing XXXXXX in the buffer with unique characters and creates that
      // directory.
      ruta = ::mkdtemp(plantilla.data());
      fs::create_directories(ruta / "ValidadorZEMA");
    }
    ~Raiz() {
      std::error_code ec;
      // Errors are ignored so that teardown at exit never throws.
      fs::remove_all(ruta, ec);
    }
    fs::path ruta;
  };

  static std::optional<std::string> _leer(const char* nombre) {
    const char* v = std::getenv(nombre);
    // nullopt marks an unset variable, which is different from one set to empty text.
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void _restaurar(const char* nombre, const std::optional<std::string>& valor) {
    if (valor) ::setenv(nombre, valor->c_str(), 1);
    else ::unsetenv(nombre);
  }

  std::pair<std::optional<std::string>, std::optional<std::string>> anterior_;
};

// A package of parts, uncompressed, built in memory with libzip.
std::string _zip(const std::vector<std::pair<std::string, std::string_view>>& partes) {
  zip_error_t error;
  zip_error_init(&error);
  // An empty, growable buffer source; zip_source_keep adds a reference so the source survives
  // zip_close and the finished archive can be read back from it.
  zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!fuente) _fallar("libzip no creó el paquete");
  zip_source_keep(fuente);
  zip_t* z = zip_open_from_source(fuente, ZIP_TRUNCATE, &error);
  if (!z) _fallar("libzip no abrió el paquete");
  for (const auto& [nombre, contenido] : partes) {
    // With a zero free flag, libzip does not copy the buffer, so the part bytes must stay valid
    // until zip_close writes the archive.
    zip_source_t* s = zip_source_buffer(z, contenido.data(), contenido.size(), 0);
    const zip_int64_t i = zip_file_add(z, nombre.c_str(), s, ZIP_FL_OVERWRITE);
    // Parts are stored uncompressed; a failed add returns a negative index, and that part is left
    // out.
    if (i >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  zip_close(z);
  std::string bytes;
  // After closing, the source holds the archive: its size is found by seeking to the end, then the
  // bytes are read from the start. If the source cannot be opened, an empty string is returned.
  if (zip_source_open(fuente) == 0) {
    zip_source_seek(fuente, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(zip_source_tell(fuente)));
    zip_source_seek(fuente, 0, SEEK_SET);
    zip_source_read(fuente, bytes.data(), bytes.size());
    zip_source_close(fuente);
  }
  // Releases the reference added by zip_source_keep.
  zip_source_free(fuente);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace

void entrada_lector_texto(std::string_view datos) {
  // Only whether this check throws matters; its message is checked like any other.
  _tolerar([&] { comprobar_texto_delimitado(datos, "ICC_Prueba", "prueba.txt"); });
  // The length chooses whether empty files pass and whether text fields need quotes.
  const bool permitir_vacio = datos.size() % 3 == 0;
  const EspecificacionesArchivo* definiciones = datos.size() % 2 ? &DEFINICIONES : nullptr;
  ResultadoCarga carga;
  if (!_tolerar([&] {
        carga = leer_texto_delimitado(std::string(datos), COLUMNAS, "ICC_Prueba", permitir_vacio, definiciones);
      }))
    return;
  _revisar_carga(carga);
}

void entrada_lector_texto_vias(std::string_view datos) {
  // The records as split, every value and raw field included; a record of too
  // many fields stops both alike.
  std::vector<RegistroPartido> rapida, referencia;
  // Both ways must stop together; when both throw, both vectors stay empty and compare equal.
  const bool parte_rapida = _tolerar([&] { rapida = partir_registros(std::string(datos), ViaParticion::rapida); });
  const bool parte_referencia =
      _tolerar([&] { referencia = partir_registros(std::string(datos), ViaParticion::referencia); });
  if (parte_rapida != parte_referencia) _fallar("una sola de las vías se detiene");
  if (rapida.size() != referencia.size()) _fallar("las vías dan otra cantidad de registros");
  for (size_t k = 0; k < rapida.size(); ++k)
    if (rapida[k] != referencia[k]) _fallar("las vías parten distinto el registro " + std::to_string(rapida[k].numero));
  // The whole reader, every column checked for quotes; the length chooses the second cleaning.
  static const EspecificacionesArchivo TEXTOS = [] {
    EspecificacionesArchivo r = DEFINICIONES;
    for (auto& d : r) d.tipo_dato = "varchar";
    return r;
  }();
  const bool limpiar = datos.size() % 2;
  ResultadoCarga cargas[2];
  std::string errores[2];
  for (const ViaParticion via : {ViaParticion::rapida, ViaParticion::referencia}) {
    const int i = via == ViaParticion::rapida ? 0 : 1;
    try {
      // Messages are captured rather than tolerated, so the property is the same error text from
      // both ways; both stay empty when both loads succeed.
      cargas[i] = leer_texto_delimitado_por(via, std::string(datos), COLUMNAS, "ICC_Prueba", false, &TEXTOS, "", limpiar);
    } catch (const ErrorZema& e) {
      errores[i] = e.what();
    }
  }
  if (errores[0] != errores[1]) _fallar("las vías fallan distinto: " + errores[0] + " / " + errores[1]);
  // When both ways fail, both results are default-constructed, and the comparisons below pass.
  const Tabla &a = cargas[0].tabla, &b = cargas[1].tabla;
  if (a.columnas() != b.columnas() || a.num_filas() != b.num_filas()) _fallar("las vías dan otra tabla");
  for (size_t f = 0; f < a.num_filas(); ++f)
    for (size_t c = 0; c < a.num_columnas(); ++c)
      if (a.celda(f, c) != b.celda(f, c)) _fallar("las vías dan otra celda en la fila " + std::to_string(f + 1));
  if (cargas[0].inconsistencias != cargas[1].inconsistencias) _fallar("las vías dan otros hallazgos");
}

void entrada_lector_xlsx(std::string_view datos) {
  ResultadoCarga carga;
  // The sheet is read from the raw bytes, then turned into a table with the test columns, with no
  // column review by the reader itself.
  if (!_tolerar([&] { carga.tabla = tabla_desde_cuadricula_xlsx(leer_hoja_xlsx_bytes(datos, "prueba.xlsx"), COLUMNAS); }))
    return;
  _revisar_carga(carga);
}

void entrada_lector_xlsx_partes(std::string_view datos) {
  // The input is split at SEPARADOR_PARTES, in this order; for example, "A<sep>B" gives
  // _rels/.rels = "A", xl/workbook.xml = "B" and no other parts.
  static const char* const NOMBRES[] = {"_rels/.rels",         "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                        "xl/sharedStrings.xml", "xl/styles.xml",   "xl/worksheets/sheet1.xml"};
  std::vector<std::pair<std::string, std::string_view>> partes;
  size_t inicio = 0;
  for (const char* nombre : NOMBRES) {
    // After the last piece, inicio passes the end and the loop stops; an input ending in the
    // separator still adds one empty part.
    if (inicio > datos.size()) break;
    size_t fin = datos.find(SEPARADOR_PARTES, inicio);
    if (fin == std::string_view::npos) fin = datos.size();
    partes.emplace_back(nombre, datos.substr(inicio, fin - inicio));
    inicio = fin + SEPARADOR_PARTES.size();
  }
  entrada_lector_xlsx(_zip(partes));
}

void entrada_lector_xlsx_crecimiento(std::string_view datos) {
  // One flag byte and four count bytes come first; shorter inputs are skipped.
  if (datos.size() < 5) return;
  // The low bit of the first byte chooses whether the grown text becomes the sheet or the shared
  // strings.
  const bool hoja = static_cast<unsigned char>(datos[0]) & 1;
  uint32_t veces = 0;
  // Bytes 1 to 4 are read as a little-endian count: 02 00 00 00 gives 2, and 00 01 00 00 gives
  // 256.
  for (int k = 0; k < 4; ++k) veces |= uint32_t{static_cast<unsigned char>(datos[1 + k])} << (8 * k);
  std::string_view trozos[3];
  size_t inicio = 5;
  for (auto& t : trozos) {
    if (inicio > datos.size()) break;
    size_t fin = datos.find(SEPARADOR_PARTES, inicio);
    if (fin == std::string_view::npos) fin = datos.size();
    t = datos.substr(inicio, fin - inicio);
    inicio = fin + SEPARADOR_PARTES.size();
  }
  // The rest is split into a start, a repeated unit and an end; missing pieces stay empty.
  const auto& [comienzo, unidad, final_] = trozos;
  if (!unidad.empty())
    veces = static_cast<uint32_t>(std::min<size_t>(veces, BYTES_MAXIMOS_CRECIMIENTO / unidad.size()));
  std::string crecida;
  crecida.reserve(comienzo.size() + unidad.size() * veces + final_.size());
  crecida += comienzo;
  for (uint32_t i = 0; i < veces && !unidad.empty(); ++i) crecida += unidad;
  crecida += final_;

  static const std::string LIBRO =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"H\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  // Without a sheet that uses them the strings are still read; with a grown sheet a few strings are at hand.
  static const std::string HOJA =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
      "</row></sheetData></worksheet>";
  // One shared string, so that the fixed sheet's references to index 0 resolve.
  static const std::string CADENAS = "<sst><si><t>id_credito</t></si></sst>";
  // The grown text takes the part chosen by the flag byte; the other part is the fixed text.
  const std::vector<std::pair<std::string, std::string_view>> partes = {
      {"xl/workbook.xml", LIBRO},
      {"xl/sharedStrings.xml", hoja ? std::string_view(CADENAS) : std::string_view(crecida)},
      {"xl/worksheets/sheet1.xml", hoja ? std::string_view(crecida) : std::string_view(HOJA)},
  };
  // The budget of this target only; whatever the process had is put back.
  const char* previo = std::getenv("ZEMA_MEMORIA_DISPONIBLE_MB");
  // The previous value is kept, so the entry can tell an unset variable from an empty one.
  const std::optional<std::string> guardado = previo ? std::optional<std::string>(previo) : std::nullopt;
  ::setenv("ZEMA_MEMORIA_DISPONIBLE_MB", PRESUPUESTO_CRECIMIENTO_MB, 1);
  // The destructor restores the budget on every exit, including an exception from the reader; it
  // refers to guardado, which is declared earlier and so outlives it.
  struct Reponer {
    const std::optional<std::string>& valor;
    ~Reponer() {
      if (valor) ::setenv("ZEMA_MEMORIA_DISPONIBLE_MB", valor->c_str(), 1);
      else ::unsetenv("ZEMA_MEMORIA_DISPONIBLE_MB");
    }
  } reponer{guardado};
  entrada_lector_xlsx(_zip(partes));
}

void entrada_configuracion(std::string_view datos) {
  // The installation must live through both halves; its destructor restores the environment.
  const InstalacionTemporal instalacion;
  const fs::path ruta = instalacion.escribir("config.json", datos);
  _tolerar([&] {
    const ConfiguracionProvision cargada = cargar_configuracion_provision(ruta);
    for (const auto& [grupo, fracciones] : cargada.porcentajes) {
      // Each accepted group needs exactly nine entries; the negated range test also rejects NaN
      // fractions.
      if (fracciones.size() != 9) _fallar("un grupo sin sus nueve clasificaciones");
      for (const auto& [id, fraccion] : fracciones)
        if (!(fraccion >= 0.0 && fraccion <= 1.0)) _fallar("una fracción fuera de 0 a 1");
    }
    cargar_validaciones_excluidas(ruta);
    // Saving keeps every other value: the percentages read back the same.
    const std::set<std::string> nuevas = {"01.001.001", "CATALOGO_*", " x ", ""};
    // A failed save ends this check; the round trips below need a saved file.
    if (!_tolerar([&] { guardar_validaciones_excluidas(nuevas, ruta); })) return;
    if (cargar_configuracion_provision(ruta).porcentajes != cargada.porcentajes)
      _fallar("guardar cambió los porcentajes");
    if (cargar_validaciones_excluidas(ruta).codigos != std::set<std::string>{"01.001.001", "CATALOGO_*", "x"})
      _fallar("guardar no dejó las validaciones pedidas");
  });
  // A copy made from the file holds the same document.
  const fs::path copia = InstalacionTemporal::raiz() / "copia" / "config.json";
  std::error_code ec;
  // Removed first, so that each input's copy is made afresh from ruta.
  fs::remove(copia, ec);
  _tolerar([&] {
    crear_configuracion_provision_predeterminada(copia, ruta);
    // Compared as parsed JSON, not as bytes.
    if (leer_json_referencia(copia) != leer_json_referencia(ruta)) _fallar("la copia de config.json difiere");
  });
}

void entrada_estructura(std::string_view datos) {
  const InstalacionTemporal instalacion;
  instalacion.escribir("ValidadorZEMA/estructura.json", datos);
  // Loaded twice: once with no type and once with type "01".
  for (const std::optional<std::string>& tipo : {std::optional<std::string>(), std::optional<std::string>("01")}) {
    _tolerar([&] {
      for (const auto& [clave, campos] : cargar_especificaciones_archivos(tipo)) {
        // Property: keys and data types come back trimmed and in lower case.
        if (clave != a_minusculas(recortar(clave))) _fallar("clave de archivo sin normalizar: " + _visible(clave));
        for (const EspecificacionCampo& c : campos)
          if (c.tipo_dato != a_minusculas(recortar(c.tipo_dato))) _fallar("tipo_dato sin normalizar");
      }
    });
  }
}

void entrada_catalogos(std::string_view datos) {
  const InstalacionTemporal instalacion;
  instalacion.escribir("ValidadorZEMA/catalogos.json", datos);
  _tolerar([&] {
    for (const auto& [nombre, codigos] : cargar_catalogos_locales()) {
      _utf8(nombre, "nombre de catálogo");
      for (const auto& c : codigos) _utf8(c, "código");
    }
  });
  _tolerar([&] { cargar_etiquetas_catalogos_locales(); });
  _tolerar([&] {
    for (const auto& c : cargar_departamentos_validos())
      if (contar_caracteres(c) < 8) _fallar("departamento sin rellenar a ocho: " + _visible(c));
  });
  // Never fails: any fault gives an empty set.
  for (const auto& c : cargar_municipios_validos())
    if (contar_caracteres(c) < 8) _fallar("municipio sin rellenar a ocho: " + _visible(c));
}

void entrada_reglas_icc(std::string_view datos) {
  const InstalacionTemporal instalacion;
  instalacion.escribir("ValidadorZEMA/reglas_icc.json", datos);
  _tolerar([&] {
    MapaReglasICC reglas = cargar_reglas_icc();
    // An accepted catalogue must hold exactly CANTIDAD_REGLAS_ICC rules, and coverage must give
    // one row per rule.
    if (reglas.size() != CANTIDAD_REGLAS_ICC) _fallar("catálogo aceptado con otra cantidad de reglas");
    const SeguimientoCobertura seguimiento(std::move(reglas));
    if (seguimiento.a_dataframe().filas.size() != CANTIDAD_REGLAS_ICC) _fallar("cobertura con otra cantidad de filas");
  });
}

void entrada_reglas_isc(std::string_view datos) {
  const InstalacionTemporal instalacion;
  instalacion.escribir("ValidadorZEMA/reglas_isc.json", datos);
  // The cache is reset before the load, so this input's file is read, and again after, so later
  // inputs never see it.
  reiniciar_cache_reglas_isc_para_pruebas();
  _tolerar([&] {
    if (cargar_reglas_isc().size() != CANTIDAD_REGLAS_ISC) _fallar("catálogo ISC con otra cantidad de reglas");
  });
  // The lookup runs even when the load above failed.
  _tolerar([&] { buscar_regla_isc("02.001.001"); });
  reiniciar_cache_reglas_isc_para_pruebas();
}

void entrada_cuentas_muc(std::string_view datos) {
  using namespace std::chrono;
  const InstalacionTemporal instalacion;
  instalacion.escribir("ValidadorZEMA/cuentas_muc.json", datos);
  // The same reset pattern as the ISC rules, around every account query below.
  reiniciar_cache_cuentas_para_pruebas();
  _tolerar([&] { cargar_cuentas_muc(); });
  _tolerar([&] { cargar_cuentas_isc(); });
  _tolerar([&] {
    // A fixed date; every row of the catalogue table must have as many cells as there are columns.
    const TablaValores t = crear_dataframe_catalogo_cuentas(year_month_day{year{2024}, December, day{31}});
    for (const auto& fila : t.filas)
      if (fila.size() != t.columnas.size()) _fallar("fila del catálogo con otra cantidad de celdas");
  });
  // The first ErrorZema in a group skips the remaining queries of that group only.
  _tolerar([&] {
    cuenta_existe_muc("14010101");
    cuenta_es_contingente("71010101");
    cuentas_credito_esperadas(1, 1);
    cuentas_credito_esperadas(2, 6, 2015);
  });
  _tolerar([&] {
    cuenta_existe_isc("1401");
    naturaleza_cuenta("140101");
  });
  reiniciar_cache_cuentas_para_pruebas();
}

void entrada_conversiones(std::string_view datos) {
  // limpiar_texto must return a view inside the input, for example "5" taken from the bytes of "
  // 5 "; an empty result is not checked.
  const std::string_view limpio = limpiar_texto(datos);
  if (!limpio.empty() && (limpio.data() < datos.data() || limpio.data() + limpio.size() > datos.data() + datos.size()))
    _fallar("limpiar_texto salió del texto");

  const double decimal = a_decimal(datos);
  // a_decimal must give a finite value for any input.
  if (!std::isfinite(decimal)) _fallar("a_decimal no finito");
  // Amounts print and read back.
  if (!leer_decimal(formato_monto(decimal))) _fallar("formato_monto ilegible: " + formato_monto(decimal));
  if (const auto v = leer_decimal(limpio)) {
    // Exact round trip: the text must read back to the same double.
    const auto w = leer_decimal(texto_decimal(*v));
    if (!w || *w != *v) _fallar("texto_decimal no relee " + _visible(limpio));
  }
  if (const auto entero = a_entero(datos)) {
    const auto d = leer_decimal(limpio);
    // Allowed gap: |trunc(d) − entero| ≤ |d|·1e-15 + 1; for 12.7, entero 12 passes and 14 fails.
    if (d && std::fabs(std::trunc(*d) - static_cast<double>(*entero)) > std::fabs(*d) * 1e-15 + 1)
      _fallar("a_entero lejos del número: " + _visible(limpio));
  }

  _tolerar([&] {
    // Any accepted date must be valid and read back unchanged from its yyyymmdd text.
    const Fecha fecha = parsear_fecha_yyyymmdd(datos);
    if (!fecha.ok()) _fallar("fecha imposible aceptada: " + _visible(datos));
    if (parsear_fecha_yyyymmdd(texto_yyyymmdd(fecha)) != fecha) _fallar("la fecha no se relee");
    // The age comes from the length: 8 bytes give −204 and 20 bytes give 240, so negative ages are
    // exercised too.
    _tolerar([&] { fecha_maxima_nacimiento_por_edad(fecha, static_cast<int64_t>(datos.size()) * 37 - 500); });
  });
}

}  // namespace zema::fuzz
