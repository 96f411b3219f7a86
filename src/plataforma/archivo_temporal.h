#pragma once
// The hidden file in which a new version of a file is written beside it, put
// in place with one rename. An interrupted write never leaves it behind.
#include <filesystem>

namespace zema {

class ArchivoTemporal {
public:
  // Creates a fresh hidden file ".{name}.tmp-XXXXXXXX" (eight hexadecimal
  // digits) in the folder of `destino`, open for writing and, on Linux, locked
  // until it is renamed. Until `confirmar`, the file is removed when this object
  // is destroyed and when SIGINT, SIGTERM or SIGHUP stops the process (the signal
  // is then handled as it was before); on Windows when a console control event
  // (Ctrl-C, closing the console) ends it. Files of that pattern that no live
  // writer locks (left by a killed run) are removed first. Throws std::system_error.
  explicit ArchivoTemporal(const std::filesystem::path& destino);
  ~ArchivoTemporal();
  ArchivoTemporal(const ArchivoTemporal&) = delete;
  ArchivoTemporal& operator=(const ArchivoTemporal&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& ruta() const { return ruta_; }

  // Flushes the file to disk, closes it and renames it over `destino`.
  // Throws std::system_error; EINTR when a signal removed the file meanwhile.
  void confirmar();

private:
  std::filesystem::path destino_;
  std::filesystem::path ruta_;
  int fd_ = -1;
  int ranura_ = -1;  // entry of the signal-time cleanup list, -1 when none
};

}  // namespace zema
