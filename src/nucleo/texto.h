#pragma once
// UTF-8 text helpers: white space, letter case, accents and letter classes.
// Code-point order of texts is the plain byte order of their UTF-8 bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace zema {

// True for the code points that count as white space when trimming.
bool es_espacio(char32_t c);

// The text without the white space at both ends (a view of the same bytes).
std::string_view recortar(std::string_view s);

// The text with every byte sequence that is not valid UTF-8 dropped.
std::string limpiar_utf8(std::string_view s);
bool es_utf8_valido(std::string_view s);

std::string a_minusculas(std::string_view s);
std::string a_mayusculas(std::string_view s);
// Full case folding (for case-insensitive ordering and comparison).
std::string plegar_mayusculas(std::string_view s);
// Removes accents and other combining marks (decompose, drop the marks).
std::string quitar_acentos(std::string_view s);

// Number of code points (characters) of a valid UTF-8 text.
size_t contar_caracteres(std::string_view s);
// True when the code point is a letter of any alphabet.
bool es_letra(char32_t c);

// The text as a message may show it: each invalid byte and each control
// character becomes U+FFFD, and a text longer than `maximo` characters is cut
// there and ends in "…". Messages never carry the raw bytes of a broken file.
std::string texto_visible(std::string_view s, size_t maximo = 80);

// Decodes the next code point at `pos` and advances `pos`; invalid bytes give U+FFFD.
char32_t siguiente_codigo(std::string_view s, size_t& pos);
void agregar_utf8(std::string& destino, char32_t c);

}  // namespace zema
