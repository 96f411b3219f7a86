/*
 * Tests the identity checks on single values: the Nicaraguan cedula, personal-name text, and the
 * length and character rules for residence cards, RUC, passports and generic identifications. Each
 * table pairs a value with the answer it must give, and a failure prints the case's name.
 */
#include "intake/identidad.h"

#include <gtest/gtest.h>

namespace zema {
namespace {

// One row of a table: the case name, the value checked and whether it must pass.
struct Caso {
  const char* nombre;
  const char* valor;
  bool valido;
};

TEST(CedulaNicaraguense, ChecksDigitsBirthDateAndLetter) {
  // The cases cover the 14-character form: three digits, six date digits (day, month, year), four
  // digits and a final letter, with hyphens optional. Worked dates: "290200" passes and "290201"
  // fails, and "310290" fails as a 31 February. Case, surrounding blanks and enclosing quotes are
  // ignored. A wrong final letter, a missing one or an accented one makes the value fail, as do
  // twelve digits or a letter among the digits.
  static const Caso casos[] = {
      {"con guiones", "001-010190-0001N", true},
      {"sin guiones", "0010101900001N", true},
      {"letra minuscula y blancos", " 281-150895-0000f ", true},
      {"entre comillas", "\"0010101900001N\"", true},
      {"letra equivocada", "001-010190-0001A", false},
      {"29 de febrero solo en 2000", "0012902000000T", true},
      {"29 de febrero en 1901 y 2001", "0012902010000N", false},
      {"31 de febrero", "0013102900000J", false},
      {"anio 00", "0010101000001C", true},
      {"sin letra", "0010101900001", false},
      {"doce digitos", "001010190001N", false},
      {"letra en los digitos", "00101019000A1N", false},
      {"letra con tilde", "0010101900001Ñ", false},
      {"vacia", "", false},
  };
  for (const auto& caso : casos) EXPECT_EQ(cedula_nicaraguense_valida(caso.valor), caso.valido) << caso.nombre;
}

TEST(TextoNombre, AcceptsLettersOfAnyAlphabetAndNamePunctuation) {
  // Letters of any script, spaces and the marks ' - , . pass. A digit, slash, underscore or inner
  // tab makes the name fail, and so does an empty or blank-only value.
  static const Caso casos[] = {
      {"simple", "María José Núñez", true},
      {"puntuacion", "O'Neil-Pérez, Jr.", true},
      {"otro alfabeto", "Σωκράτης", true},
      {"digito", "Juan 2", false},
      {"vacio", "", false},
      {"solo blancos", "   ", false},
      {"barra", "Ana/Luis", false},
      {"guion bajo", "Ana_Luis", false},
      {"tabulador interior", "Ana\tLuis", false},
  };
  for (const auto& caso : casos) EXPECT_EQ(texto_nombre_valido(caso.valor), caso.valido) << caso.nombre;
}

// Residence cards take 9 to 12 characters counted as characters: twelve Ñ pass though they take 24
// bytes. Blanks are trimmed first, so "  12345678  " counts 8 and fails. A RUC needs 14 characters
// once its hyphens are removed, with lowercase accepted and no Ñ or slash. Passports take 6 to 20
// ASCII letters or digits and no hyphen. Generic identifications take 3 to 20 characters, slash
// and hyphen included, with no blank or dot.
TEST(DocumentosDeIdentidad, LengthsAndAllowedCharacters) {
  static const struct {
    const char* nombre;
    // The checker under test, so one table covers four functions.
    bool (*prueba)(std::string_view);
    const char* valor;
    bool valido;
  } casos[] = {
      {"residencia 9", longitud_cedula_residencia_valida, "123456789", true},
      {"residencia 12", longitud_cedula_residencia_valida, "ABCDEFGHIJKL", true},
      {"residencia 8", longitud_cedula_residencia_valida, "12345678", false},
      {"residencia 13", longitud_cedula_residencia_valida, "1234567890123", false},
      {"residencia cuenta caracteres", longitud_cedula_residencia_valida, "ÑÑÑÑÑÑÑÑÑÑÑÑ", true},
      {"residencia recortada", longitud_cedula_residencia_valida, "  12345678  ", false},
      {"ruc", ruc_valido, "J0310000000001", true},
      {"ruc con guiones", ruc_valido, "J03-1000-00000-01", true},
      {"ruc guion inicial y final", ruc_valido, "-J0310000000001-", true},
      {"ruc minusculas", ruc_valido, "j0310000000001", true},
      {"ruc 13", ruc_valido, "J031000000000", false},
      {"ruc 15", ruc_valido, "J03100000000011", false},
      {"ruc con Ñ", ruc_valido, "Ñ0310000000001", false},
      {"ruc con barra", ruc_valido, "J031000000/001", false},
      {"pasaporte 6", pasaporte_valido, "a12345", true},
      {"pasaporte 20", pasaporte_valido, "ABCDEFGHIJ0123456789", true},
      {"pasaporte 5", pasaporte_valido, "A1234", false},
      {"pasaporte 21", pasaporte_valido, "ABCDEFGHIJ01234567890", false},
      {"pasaporte con guion", pasaporte_valido, "A-12345", false},
      {"pasaporte con tilde", pasaporte_valido, "Á123456", false},
      {"generica", identificacion_generica_valida, "AB/12-3", true},
      {"generica 3", identificacion_generica_valida, "a/1", true},
      {"generica 2", identificacion_generica_valida, "AB", false},
      {"generica 21", identificacion_generica_valida, "ABCDEFGHIJ01234567890", false},
      {"generica con blanco", identificacion_generica_valida, "AB 123", false},
      {"generica con punto", identificacion_generica_valida, "AB.123", false},
  };
  // Each value goes to its own checker, and the case name is printed on a mismatch.
  for (const auto& caso : casos) EXPECT_EQ(caso.prueba(caso.valor), caso.valido) << caso.nombre;
}

}  // namespace
}  // namespace zema
