#pragma once
// Character encodings of delimited report files: what spreadsheets on a
// Spanish Windows save (UTF-8, Windows-1252, UTF-16 with a byte-order mark)
// and the conversion of the file's bytes to UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>

namespace zema {

enum class Codificacion { utf8, utf16le, utf16be, utf32le, utf32be, windows1252 };

// How the bytes of a file were read.
struct LecturaCodificacion {
  Codificacion codificacion = Codificacion::utf8;
  size_t inicio = 0;             // first byte of the text (after a UTF-8 byte-order mark)
  size_t bytes_descartados = 0;  // bytes of a UTF-8 file that formed no valid character
};

// Name of the encoding as shown to the user ("UTF-8", "Windows-1252", "UTF-16 LE", "UTF-32 BE", ...).
std::string_view nombre_codificacion(Codificacion c);

// Turns `bytes` into UTF-8 text, in place where it can:
// - a UTF-32 byte-order mark (FF FE 00 00 or 00 00 FE FF) decodes the rest as
//   UTF-32 of that order; values that are no character and a cut last unit become U+FFFD;
// - a UTF-16 byte-order mark (FF FE or FE FF) decodes the rest as UTF-16 of
//   that order; unpaired surrogates and an odd last byte become U+FFFD;
// - valid UTF-8 stays as it is (a UTF-8 byte-order mark is skipped, see `inicio`);
// - text that is not valid UTF-8 decodes as Windows-1252, every byte a
//   character, when its invalid sequences outnumber its multi-byte UTF-8
//   characters of Spanish text (accented letters, eñes, typographic signs),
//   with or without a UTF-8 byte-order mark;
// - otherwise (UTF-8 with a few broken bytes) those bytes are dropped and counted.
LecturaCodificacion decodificar_texto(std::string& bytes);

}  // namespace zema
