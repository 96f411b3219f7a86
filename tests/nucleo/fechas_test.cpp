/*
 * Tests the date helpers with tables of cases checked in a loop, each failure tagged with the
 * case's name or text. The tables cover leap years and year ends for the last day of the previous
 * month, and one- or two-digit months and days for the YYYYMMDD parser. They also check the texts
 * the parser must refuse with a single fixed message, the lower edge at year one for the latest
 * birth date, and zero padding and a round trip for the eight-digit text.
 */
#include "nucleo/fechas.h"

#include <gtest/gtest.h>

#include "nucleo/error.h"

namespace zema {
namespace {

using namespace std::chrono;

TEST(UltimoDiaMesAnterior, StepsBackFromTheFirstOfTheMonth) {
  static const struct {
    const char* nombre;
    Fecha referencia, esperado;
  } casos[] = {
      {"bisiesto", 2024y / March / 15, 2024y / February / 29},
      {"no bisiesto", 2023y / March / 1, 2023y / February / 28},
      {"cambio de anio", 2025y / January / 1, 2024y / December / 31},
      {"ultimo dia", 2024y / July / 31, 2024y / June / 30},
  };
  // Only the year and month of the reference matter: March 15 and March 1 both go back to the end
  // of February, the 29th in 2024 and the 28th in 2023.
  for (const auto& caso : casos) EXPECT_EQ(ultimo_dia_mes_anterior(caso.referencia), caso.esperado) << caso.nombre;

  const Fecha hoy = fecha_hoy();
  EXPECT_TRUE(hoy.ok());
  EXPECT_EQ(ultimo_dia_mes_anterior(), ultimo_dia_mes_anterior(hoy));
}

TEST(ParsearFechaYyyymmdd, ReadsOneOrTwoDigitMonthsAndDays) {
  static const struct {
    const char* texto;
    Fecha esperado;
  } casos[] = {
      {"20240131", 2024y / January / 31},
      {"2024131", 2024y / January / 31},    // month 13 cannot be: one-digit month, day 31
      {"2024113", 2024y / November / 3},    // two-digit month, one-digit day
      {"202411", 2024y / January / 1},      // no day after month 11: month re-read as 1
      {"2024011", 2024y / January / 1},
      {"2024121", 2024y / December / 1},
      {"202412 5", 2024y / December / 5},   // blank before a one-digit day
      {"20241 5", 2024y / January / 5},
      {"20240229", 2024y / February / 29},
      {"20241231", 2024y / December / 31},
      {"19000101", 1900y / January / 1},
      {"00010101", 1y / January / 1},
  };
  for (const auto& caso : casos) {
    try {
      // Each case runs in its own try, so a throw is recorded with its text and the loop still
      // checks the remaining cases.
      EXPECT_EQ(parsear_fecha_yyyymmdd(caso.texto), caso.esperado) << caso.texto;
    } catch (const ErrorZema& e) {
      ADD_FAILURE() << caso.texto << ": " << e.what();
    }
  }
}

TEST(ParsearFechaYyyymmdd, RejectsLeftoverTextBlanksAndImpossibleDates) {
  static const struct {
    const char* nombre;
    const char* texto;
  } casos[] = {
      {"texto sobrante", "20241301"},
      {"dia inexistente", "20240230"},
      {"29 de febrero no bisiesto", "20230229"},
      {"blanco inicial", " 20240131"},
      {"blanco final", "20240131 "},
      {"sobrante tras dia", "202401311"},
      {"mes cero", "20240001"},
      {"dia cero", "2024010"},
      {"mes 01 sin dia", "202401"},
      {"solo anio", "2024"},
      {"anio corto", "202"},
      {"vacio", ""},
      {"guiones", "2024-01-31"},
      {"anio cero", "00000101"},
      {"dos blancos", "202412  5"},
      {"blanco y cero", "202412 0"},
  };
  for (const auto& caso : casos) {
    try {
      parsear_fecha_yyyymmdd(caso.texto);
      ADD_FAILURE() << caso.nombre << ": no error";
    } catch (const ErrorZema& e) {
      // Every kind of rejection gives the same message with the input quoted as given, so "
      // 20240131" keeps its leading blank inside the quotes.
      EXPECT_EQ(std::string(e.what()), std::string("Fecha no válida: '") + caso.texto + "'. Use el formato AAAAMMDD.")
          << caso.nombre;
    }
  }
}

TEST(FechaMaximaNacimiento, SubtractsYearsThenStepsBackOneDay) {
  static const struct {
    const char* nombre;
    Fecha referencia;
    int64_t anios;
    Fecha esperado;
  } casos[] = {
      {"18 anios", 2024y / June / 30, 18, 2006y / June / 29},
      {"29 de febrero a anio no bisiesto", 2024y / February / 29, 18, 2006y / February / 27},
      {"29 de febrero a anio bisiesto", 2024y / February / 29, 4, 2020y / February / 28},
      {"cero anios", 2024y / March / 1, 0, 2024y / February / 29},
      {"primero de enero", 2024y / January / 1, 100, 1923y / December / 31},
  };
  // Traced for the first case: 2024-06-30 less 18 years is 2006-06-30, and one day back gives
  // 2006-06-29; from February 29 into 2006 the case expects the 28th before the step, hence the
  // 27th.
  for (const auto& caso : casos)
    EXPECT_EQ(fecha_maxima_nacimiento_por_edad(caso.referencia, caso.anios), caso.esperado) << caso.nombre;
  // Results before year one are refused: 2024 years from 2024 lands on year zero.
  EXPECT_THROW(fecha_maxima_nacimiento_por_edad(2024y / June / 30, 2024), ErrorZema);
  // From January 1 the step back crosses into year zero and is refused; from January 2 it stops at
  // 0001-01-01, the earliest result.
  EXPECT_THROW(fecha_maxima_nacimiento_por_edad(2024y / January / 1, 2023), ErrorZema);
  EXPECT_EQ(fecha_maxima_nacimiento_por_edad(2024y / January / 2, 2023), 1y / January / 1);
}

TEST(TextoYyyymmdd, WritesEightDigits) {
  EXPECT_EQ(texto_yyyymmdd(2024y / January / 31), "20240131");
  // Years below 1000 are zero-padded to four digits, so 987 becomes 0987.
  EXPECT_EQ(texto_yyyymmdd(987y / December / 5), "09871205");
  EXPECT_EQ(parsear_fecha_yyyymmdd(texto_yyyymmdd(2006y / June / 29)), 2006y / June / 29);
}

}  // namespace
}  // namespace zema
