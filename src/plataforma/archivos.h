#pragma once
// Files through the operating system: whole and positional writes, reading in
// blocks, and a file replaced or created in one step, so no reader ever sees it
// half written. Failures are errno values; each caller words its own message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

namespace zema {

// Writes all `n` bytes at the current position of the open file `fd`.
// Throws std::system_error.
void escribir_todo(int fd, const void* datos, size_t n);

// Writes all `n` bytes at offset `desplazamiento` of `fd`; its position stays.
// Throws std::system_error.
void escribir_en(int fd, const void* datos, size_t n, uint64_t desplazamiento);

// Reads the file from start to end, handing `recibir` one block of at most
// `bloque` bytes at a time. Throws std::system_error.
void leer_en_bloques(const std::filesystem::path& ruta, size_t bloque,
                     const std::function<void(const uint8_t* datos, size_t n)>& recibir);

// Opens the file for reading in binary mode (std::fopen's "rb", with a UTF-16 name
// on Windows); nullptr with errno set when it cannot.
std::FILE* abrir_para_leer(const std::filesystem::path& ruta);

// Renames `origen` over `destino` in one step. Returns 0 or the errno.
int reemplazar_archivo(const std::filesystem::path& origen, const std::filesystem::path& destino);

// Puts `contenido` in place of the file `ruta`: written and flushed to disk in
// `ruta` + ".tmp" (with the current file's permissions, 0644 when there is none),
// then renamed over it. On failure `ruta` stays as it was and the temporary file
// goes. Returns 0 or the errno.
int reemplazar_con_contenido(const std::filesystem::path& ruta, std::string_view contenido);

// Creates `ruta` with `contenido` (permissions 0644) only when nothing has that
// name. Where the file system has hard links, the content is complete in a private
// temporary file before it takes the name. Returns 0 or the errno (EEXIST when the name is taken).
int crear_con_contenido(const std::filesystem::path& ruta, std::string_view contenido);

// True when this process may create and replace files in the folder `carpeta`.
bool carpeta_escribible(const std::filesystem::path& carpeta);

// A new empty file in the system's temporary folder, named `prefijo`, random
// characters and `sufijo`; an empty path when it cannot be created. The caller removes it.
std::filesystem::path crear_temporal_vacio(std::string_view prefijo, std::string_view sufijo);

}  // namespace zema
