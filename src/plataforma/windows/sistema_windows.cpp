/*
 * Converts between UTF-8 and UTF-16 with two calls each, the first measuring the result and the
 * second filling a string of that length, and maps GetLastError codes to errno values, with EIO
 * for any code not listed.
 */
#include "plataforma/windows/sistema_windows.h"

#include <cerrno>

namespace zema::windows {

std::wstring a_utf16(std::string_view texto) {
  // Empty text returns at once, as a length of zero makes the conversion calls fail.
  if (texto.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring r(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), r.data(), n);
  return r;
}

std::string a_utf8(std::wstring_view texto) {
  if (texto.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0, nullptr, nullptr);
  std::string r(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), r.data(), n, nullptr, nullptr);
  return r;
}

int errno_de(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    // Sharing and lock violations become EBUSY, the same value reemplazar_archivo returns for a
    // file another program holds open.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    // A cancelled operation counts as an interrupted call.
    case ERROR_OPERATION_ABORTED: return EINTR;
    default: return EIO;
  }
}

}  // namespace zema::windows
