/*
 * Builds the text identifiers and names that the generated records share.
 */
#include "generador/identificadores.h"

#include <charconv>

namespace zema::generador {

namespace {

constexpr char LETRAS_CEDULA[] = "ABCDEFGHJKLMNPQRSTUVWXY";

}  // namespace

std::string codigo(std::string_view prefijo, int64_t numero, int ancho) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, numero);
  std::string texto(prefijo);
  for (int i = static_cast<int>(r.ptr - buf); i < ancho; ++i) texto.push_back('0');
  texto.append(buf, r.ptr);
  return texto;
}

std::string cedula(int64_t prefijo, int64_t nacimiento, int64_t secuencia) {
  // Reorders yyyymmdd into ddmmyy: 19850115 gives 150185.
  const int64_t ddmmyy = (nacimiento % 100) * 10000 + (nacimiento / 100 % 100) * 100 + nacimiento / 10000 % 100;
  // Prefix 1, date 150185 and sequence 7 give 11501850007; this is zero-filled below to 13 digits
  // as 0011501850007, then followed by a letter picked from the 23-letter table by the number
  // modulo 23.
  const int64_t numero = (prefijo * 1'000'000 + ddmmyy) * 10'000 + secuencia;
  char buf[16];
  const auto r = std::to_chars(buf, buf + 13, numero);
  std::string texto(static_cast<size_t>(13 - (r.ptr - buf)), '0');
  texto.append(buf, r.ptr);
  texto.push_back(LETRAS_CEDULA[numero % 23]);
  return texto;
}

std::string nombre_persona(Azar& a) {
  std::string n(NOMBRES[a.indice(NOMBRES.size())]);
  n += ' ';
  n += APELLIDOS[a.indice(APELLIDOS.size())];
  n += ' ';
  n += APELLIDOS[a.indice(APELLIDOS.size())];
  return n;
}

// The prefix runs from 900 to 998, the birth date from January 1 to 28, 1985, and the sequence
// from 0 to 9999, all derived from a.
std::string id_analista(int64_t a) { return cedula(900 + a / 10'000 % 99, 19850101 + a % 28, a % 10'000); }

}  // namespace zema::generador
