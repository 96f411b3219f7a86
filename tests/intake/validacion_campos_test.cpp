/*
 * Tests the field checks applied to a Tabla: single-value checks for numbers and dates, padding of
 * activity codes, naming a row by its first non-empty identifier, and
 * validar_datos_genericos_archivo, which runs every field specification over every row and returns
 * the findings. Tables come from _tabla and specifications from the fixture's campo. Expected
 * findings come from tipo and requerido, which fix the file name ICC_Credito and the finding
 * category, so each case states only the record, field, value, expected type and detail. One test
 * lowers the memory budget through VARIABLE_MEMORIA_DISPONIBLE and restores it after the run.
 */
#include "intake/validacion_campos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "nucleo/error.h"
#include "plataforma/memoria.h"

namespace zema {
namespace {

// Detail texts shared by several cases. The 3 in ENTERA_3 is a longitud of 5 minus a precision of
// 2, the digits left for the integer part.
const char* const FORMATO = "Dato numérico no contiene un formato válido";
const char* const DECIMALES_2 = "Número de decimales mayor a la precisión permitida (2)";
const char* const ENTERA_3 = "Parte entera mayor a la longitud permitida (3)";

// Builds a Tabla with the given header and appends each row as given.
Tabla _tabla(std::vector<std::string> columnas, const std::vector<std::vector<std::string_view>>& filas) {
  Tabla t(std::move(columnas));
  for (const auto& f : filas) t.agregar_fila(f);
  return t;
}

TEST(ValidarValorNumerico, ChecksFormatThenDecimalsThenIntegerPart) {
  static const struct {
    const char* nombre;
    const char* valor;
    int64_t longitud, precision;
    const char* mensaje;  // null when the value fits
  } casos[] = {
      {"cabe", "123.45", 5, 2, nullptr},
      {"entera larga", "1234.5", 5, 2, ENTERA_3},
      {"decimales", "1.234", 5, 2, DECIMALES_2},
      {"decimales antes que entera", "1234.567", 5, 2, DECIMALES_2},
      {"negativo", "-0.50", 5, 2, nullptr},
      {"solo decimales", ".5", 5, 2, nullptr},
      {"punto final", "5.", 5, 2, nullptr},
      {"ceros a la izquierda cuentan", "0123.4", 5, 2, ENTERA_3},
      {"signo mas", "+5", 5, 2, FORMATO},
      {"exponente", "1e3", 5, 2, FORMATO},
      {"separador de miles", "1,000.00", 5, 2, FORMATO},
      {"blanco interior", "1 0", 5, 2, FORMATO},
      {"solo punto", ".", 5, 2, FORMATO},
      {"solo signo", "-", 5, 2, FORMATO},
      {"dos signos", "--5", 5, 2, FORMATO},
      {"dos puntos", "1.2.3", 5, 2, FORMATO},
      {"signo negativo sin entera", "-.5", 5, 2, nullptr},
      {"vacio", "", 5, 2, FORMATO},
      {"18,0 con decimales", "12.00", 18, 0, "Número de decimales mayor a la precisión permitida (0)"},
      {"18,0 entero", "12", 18, 0, nullptr},
      {"longitud cero no permite enteros", "0.5", 0, 2, "Parte entera mayor a la longitud permitida (-2)"},
      {"longitud cero y punto inicial", ".5", 0, 2, "Parte entera mayor a la longitud permitida (-2)"},
  };
  // A null mensaje means the value must give std::nullopt; otherwise the exact text is expected.
  for (const auto& caso : casos) {
    const auto mensaje = validar_valor_numerico(caso.valor, caso.longitud, caso.precision);
    if (caso.mensaje == nullptr)
      EXPECT_EQ(mensaje, std::nullopt) << caso.nombre;
    else
      EXPECT_EQ(mensaje, std::optional<std::string>(caso.mensaje)) << caso.nombre;
  }
}

// Anything other than eight digits fails the format first. Eight digits must then form a real
// date: 20240229 passes because 2024 is a leap year, while 20230229 fails, as do month 13, day 0
// and year 0.
TEST(ValidarValorFecha, RequiresEightDigitsOfARealDate) {
  static const struct {
    const char* nombre;
    const char* valor;
    const char* mensaje;
  } casos[] = {
      {"valida", "20240131", nullptr},
      {"bisiesto", "20240229", nullptr},
      {"con guiones", "2024-01-31", "Fecha debe tener formato yyyymmdd"},
      {"siete digitos", "2024131", "Fecha debe tener formato yyyymmdd"},
      {"blanco", "2024013 ", "Fecha debe tener formato yyyymmdd"},
      {"30 de febrero", "20240230", "Fecha no válida en el calendario"},
      {"29 de febrero no bisiesto", "20230229", "Fecha no válida en el calendario"},
      {"mes 13", "20241301", "Fecha no válida en el calendario"},
      {"dia cero", "20240100", "Fecha no válida en el calendario"},
      {"anio cero", "00000101", "Fecha no válida en el calendario"},
  };
  for (const auto& caso : casos) {
    const auto mensaje = validar_valor_fecha(caso.valor);
    if (caso.mensaje == nullptr)
      EXPECT_EQ(mensaje, std::nullopt) << caso.nombre;
    else
      EXPECT_EQ(mensaje, std::optional<std::string>(caso.mensaje)) << caso.nombre;
  }
}

// Only a value of exactly seven digits gains a leading zero. Six or nine digits, a letter, an
// empty value or a leading blank leave the value unchanged.
TEST(NormalizarCodigoActividad, PadsSevenOrEightDigitsToEight) {
  static const struct {
    const char* valor;
    const char* esperado;
  } casos[] = {
      {"1234567", "01234567"}, {"12345678", "12345678"}, {"123456", "123456"},
      {"123456789", "123456789"}, {"12A4567", "12A4567"}, {"", ""}, {" 1234567", " 1234567"},
  };
  for (const auto& caso : casos) EXPECT_EQ(normalizar_codigo_actividad(caso.valor), caso.esperado) << caso.valor;
}

// columnas_id_registro lists the identifier columns by priority, id_credito, id_persona,
// cta_contable, giving indices 2, 1, 0. id_registro returns the first of them that is non-empty
// after cleaning. " P2 " becomes P2. In row 2 a quoted empty value and a blank both count as
// empty, so that row falls to 1101.
TEST(IdRegistro, UsesFirstNonEmptyIdentifierElseFallback) {
  const Tabla t = _tabla({"cta_contable", "id_persona", "id_credito", "otro"},
                         {{"1101", "P1", "C1", "x"},
                          {"1101", " P2 ", "", "x"},
                          {"1101", "\"\"", " ", "x"},
                          {"", "", "", "x"}});
  const auto columnas = columnas_id_registro(t);
  EXPECT_EQ(columnas, (std::vector<size_t>{2, 1, 0}));
  EXPECT_EQ(id_registro(t, 0, columnas, 1), "C1");
  EXPECT_EQ(id_registro(t, 1, columnas, 2), "P2");
  EXPECT_EQ(id_registro(t, 2, columnas, 3), "1101");
  // The overload without a column list finds the columns itself; here every identifier is empty,
  // so the fallback 4 is returned as text.
  EXPECT_EQ(id_registro(t, 3, 4), "4");

  // A table with no identifier column gives the fallback number.
  const Tabla sin_id = _tabla({"a"}, {{"1"}});
  EXPECT_EQ(id_registro(sin_id, 0, 7), "7");

  // Any row accessor: a map standing for a result row.
  const std::map<std::string, std::string, std::less<>> fila = {{"id_linea", "L9"}, {"id_analista", "A1"}};
  // id_registro also takes a callable from column name to value. Here it picks id_linea, and an
  // accessor that returns nothing falls back to 5.
  const auto celda = [&](std::string_view nombre) {
    const auto it = fila.find(nombre);
    return it == fila.end() ? std::string() : it->second;
  };
  EXPECT_EQ(id_registro(celda, 5), "L9");
  EXPECT_EQ(id_registro([](std::string_view) { return std::string_view(); }, 5), "5");
}

class ValidarDatosGenericos : public ::testing::Test {
protected:
  static EspecificacionCampo campo(std::string nombre, std::string tipo, int64_t longitud, int64_t precision,
                                   int64_t acepta_nulo) {
    return EspecificacionCampo{std::move(nombre), std::move(tipo), longitud, precision, acepta_nulo};
  }
  // Builds the type-error finding for ICC_Credito; esperado is written as
  // type(longitud,precision), as in int(3,0).
  static FilaInconsistencia tipo(std::string registro, std::string campo, std::string valor, std::string esperado,
                                 std::string detalle) {
    return fila_inconsistencia("ICC_Credito", std::move(registro), "ESTRUCTURA_TIPO_DATO", std::move(campo),
                               std::move(valor), std::move(esperado), std::move(detalle));
  }
  // Builds the finding for an empty required field, with its fixed expectation and detail.
  static FilaInconsistencia requerido(std::string registro, std::string campo, std::string valor) {
    return fila_inconsistencia("ICC_Credito", std::move(registro), "ESTRUCTURA_CAMPO_REQUERIDO", std::move(campo),
                               std::move(valor), "No vacío", "Campo obligatorio vacío.");
  }
};

// Findings come row by row and, within a row, in the order of the specifications. Values are
// cleaned first, so "abcdef" with its quotes is reported as abcdef, and length counts characters,
// so ñandú fits varchar(5). A specification naming an absent column yields nothing, and the texto
// field gives no finding even for a 15-character value. NULL and null in a required field are
// reported as required; in a nullable field they pass.
TEST_F(ValidarDatosGenericos, ReportsEachFaultInRowThenDefinitionOrder) {
  const Tabla t = _tabla({"id_credito", "plazo", "nombre", "monto", "fecha", "nota"},
                         {{"C1", "0012", "\"abcdef\"", "123.45", "20240131", "x"},
                          {"C2", "-1", "abc", "1234.5", "2024-01-31", "NULL"},
                          {"C3", "12", "ñandú", "12.00", "20240230", ""},
                          {"C4", "NULL", "", "null", "NULL", "cualquier texto"}});
  const EspecificacionesArchivo esp = {
      campo("plazo", "int", 3, 0, 0),         campo("nombre", "varchar", 5, 0, 1),
      campo("no_existe", "int", 1, 0, 0),     campo("monto", "numeric", 5, 2, 0),
      campo("fecha", "date", 8, 0, 1),        campo("nota", "texto", 1, 0, 1),
  };
  const std::vector<FilaInconsistencia> esperado = {
      tipo("C1", "plazo", "0012", "int(3,0)", "Longitud mayor a la permitida (3)"),
      tipo("C1", "nombre", "abcdef", "varchar(5,0)", "Longitud mayor a la permitida (5)"),
      tipo("C2", "plazo", "-1", "int(3,0)", "Dato entero no contiene solo números"),
      tipo("C2", "monto", "1234.5", "numeric(5,2)", ENTERA_3),
      tipo("C2", "fecha", "2024-01-31", "date(8,0)", "Fecha debe tener formato yyyymmdd"),
      tipo("C3", "fecha", "20240230", "date(8,0)", "Fecha no válida en el calendario"),
      requerido("C4", "plazo", "NULL"),
      requerido("C4", "monto", "null"),
  };
  EXPECT_EQ(validar_datos_genericos_archivo(t, esp, "ICC_Credito").a_vector(), esperado);
}

// A file large enough to be checked in two halves on two threads gives its
// findings in row order, as one pass would.
TEST_F(ValidarDatosGenericos, LargeFileFindingsKeepRowOrderAcrossTheHalves) {
  // Row i holds x when i % 997 == 5, so rows 5, 1002, 1999 and so on fail; the expected list is
  // built in that same order.
  constexpr size_t FILAS = 50'000;
  // The ids live in a vector sized up front, so the views taken into filas stay valid while the
  // table is built.
  std::vector<std::string> ids(FILAS);
  std::vector<std::vector<std::string_view>> filas;
  filas.reserve(FILAS);
  for (size_t i = 0; i < FILAS; ++i) {
    ids[i] = "C" + std::to_string(i);
    filas.push_back({ids[i], i % 997 == 5 ? std::string_view("x") : std::string_view("7")});
  }
  const Tabla t = _tabla({"id_credito", "plazo"}, filas);
  std::vector<FilaInconsistencia> esperado;
  for (size_t i = 5; i < FILAS; i += 997)
    esperado.push_back(tipo(ids[i], "plazo", "x", "int(3,0)", "Dato entero no contiene solo números"));
  EXPECT_EQ(validar_datos_genericos_archivo(t, {campo("plazo", "int", 3, 0, 0)}, "ICC_Credito").a_vector(), esperado);
}

// codigo is not an identifier column, so records are named by their 1-based row position.
TEST_F(ValidarDatosGenericos, RequiredEmptyValuesAndOtherNullSpellings) {
  // Only empty, NULL and null count as empty; Null and N/D are type-checked.
  const Tabla t = _tabla({"codigo"}, {{""}, {"Null"}, {"N/D"}, {"7"}});
  const std::vector<FilaInconsistencia> esperado = {
      requerido("1", "codigo", ""),
      tipo("2", "codigo", "Null", "int(2,0)", "Dato entero no contiene solo números"),
      tipo("3", "codigo", "N/D", "int(2,0)", "Dato entero no contiene solo números"),
  };
  EXPECT_EQ(validar_datos_genericos_archivo(t, {campo("codigo", "int", 2, 0, 0)}, "ICC_Credito").a_vector(), esperado);
}

// The third row's id_persona is empty, so the record is named by its position, 3; x fails the
// numeric format.
TEST_F(ValidarDatosGenericos, RowsWithoutIdentifierAreNamedByPosition) {
  const Tabla t = _tabla({"id_persona", "monto"}, {{"P1", "1"}, {"P2", "2"}, {"", "x"}});
  const auto hallazgos = validar_datos_genericos_archivo(t, {campo("monto", "numeric", 18, 2, 0)}, "ICC_Credito");
  ASSERT_EQ(hallazgos.size(), 1u);
  EXPECT_EQ(hallazgos[0].registro, "3");
  EXPECT_EQ(hallazgos[0].detalle, FORMATO);
}

// A longitud of 0 leaves varchar b and int c unchecked. For d, cleaning turns ""abc"" into "abc",
// whose three letters fit, while "abcd" has four. ñandús has six characters against five.
TEST_F(ValidarDatosGenericos, LengthLimitsCountCharactersAndZeroMeansUnlimited) {
  // Cleaning removes one pair of quotes; a second pair left in the value is not counted.
  const Tabla t = _tabla({"id_credito", "a", "b", "c", "d"},
                         {{"C1", "ñandú", "abcdefghij", "1234567890", "\"\"abc\"\""},
                          {"C2", "ñandús", "x", "1", "\"\"abcd\"\""}});
  const EspecificacionesArchivo esp = {campo("a", "char", 5, 0, 0), campo("b", "varchar", 0, 0, 0),
                                       campo("c", "int", 0, 0, 0), campo("d", "varchar", 3, 0, 0)};
  const std::vector<FilaInconsistencia> esperado = {
      tipo("C2", "a", "ñandús", "char(5,0)", "Longitud mayor a la permitida (5)"),
      tipo("C2", "d", "\"abcd\"", "varchar(3,0)", "Longitud mayor a la permitida (3)"),
  };
  EXPECT_EQ(validar_datos_genericos_archivo(t, esp, "ICC_Credito").a_vector(), esperado);
}

// A megabyte cell flagged on a record is never copied whole into its finding:
// the value and the record's id keep what one workbook cell shows, and the
// finding's text says the value's full length.
TEST_F(ValidarDatosGenericos, OversizedValuesAreCutToWhatACellShows) {
  // A hundred thousand ñ take two bytes each in UTF-8, so the cut must count characters: the
  // expected value is 32 767 ñ, and the 50 001-character id is cut to 32 767 as well.
  std::string nombre;
  for (int i = 0; i < 100'000; ++i) nombre += "ñ";
  const std::string id = "C" + std::string(50'000, '7');
  const Tabla t = _tabla({"id_credito", "nombre", "plazo"}, {{id, nombre, "x"}});
  const auto hallazgos =
      validar_datos_genericos_archivo(t, {campo("nombre", "varchar", 5, 0, 0), campo("plazo", "int", 3, 0, 0)},
                                      "ICC_Credito")
          .a_vector();
  std::string cortado;
  for (int i = 0; i < 32'767; ++i) cortado += "ñ";
  const std::vector<FilaInconsistencia> esperado = {
      tipo(id.substr(0, 32'767), "nombre", cortado, "varchar(5,0)",
           "Longitud mayor a la permitida (5) El valor tiene 100000 caracteres; se muestran los primeros 32767."),
      tipo(id.substr(0, 32'767), "plazo", "x", "int(3,0)", "Dato entero no contiene solo números"),
  };
  EXPECT_EQ(hallazgos, esperado);
}

// Findings beyond the memory left stop the run with a message naming the file.
TEST_F(ValidarDatosGenericos, FindingsBeyondTheMemoryLeftStopNamingTheFile) {
  // About 60 bytes a finding held (its compact entry, the record id and the value).
  constexpr size_t FILAS = 100'000;
  // 100 000 failing rows at about 60 bytes each need some 6 MB, above the 4 MB budget set next.
  std::vector<std::string> ids(FILAS);
  std::vector<std::vector<std::string_view>> filas;
  for (size_t i = 0; i < FILAS; ++i) {
    ids[i] = "C" + std::to_string(i);
    filas.push_back({ids[i], "no es un número"});
  }
  const Tabla t = _tabla({"id_credito", "plazo"}, filas);
  ::setenv(VARIABLE_MEMORIA_DISPONIBLE, "4", 1);
  std::string mensaje;
  try {
    validar_datos_genericos_archivo(t, {campo("plazo", "int", 3, 0, 0)}, "ICC_Credito");
  } catch (const ErrorZema& e) {
    mensaje = e.what();
  }
  ::unsetenv(VARIABLE_MEMORIA_DISPONIBLE);
  // The message must start with this text and, further on, name the file and the budget.
  EXPECT_EQ(mensaje.rfind("Memoria insuficiente para completar la validación; para guardar las inconsistencias de sus "
                          "campos (más de ",
                          0),
            0u)
      << mensaje;
  EXPECT_NE(mensaje.find("), el archivo ICC_Credito necesita más memoria de la que el equipo tiene disponible (4 MB). "
                         "Cierre otros programas o divida el archivo."),
            std::string::npos)
      << mensaje;
}

// No specifications, a table without rows, and a specification whose empty name matches no column
// each give no findings.
TEST_F(ValidarDatosGenericos, NoDefinitionsOrNoRowsGiveNothing) {
  const Tabla t = _tabla({"id_credito"}, {{""}});
  EXPECT_TRUE(validar_datos_genericos_archivo(t, {}, "ICC_Credito").empty());
  EXPECT_TRUE(validar_datos_genericos_archivo(Tabla({"x"}), {campo("x", "int", 1, 0, 0)}, "ICC_Credito").empty());
  EXPECT_TRUE(validar_datos_genericos_archivo(t, {campo("", "int", 1, 0, 0)}, "ICC_Credito").empty());
}

}  // namespace
}  // namespace zema
