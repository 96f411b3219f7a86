/*
 * Writes a zip archive whose entries are deflated pieces produced in parallel. Canal lists every
 * (entry, piece) pair in archive order. Each thread generates and compresses the next pair into a
 * ring of slots, and whichever thread finds the oldest unwritten slot ready hands it to Archivo,
 * one writer at a time. Archivo buffers the output, keeps each entry's CRC and sizes, and patches
 * the local header when the entry closes. The calls run abrir_entrada, then agregar per piece,
 * then cerrar_entrada for each entry, and terminar once to add the central directory and, when
 * needed, the zip64 end records.
 */
#include "libro/archivo_zip.h"

#include <isa-l/crc.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "libro/deflate_trozos.h"
#include "nucleo/hilos.h"
#include "plataforma/archivos.h"

namespace zema {

namespace {

constexpr uint32_t LIMITE_32 = 0xFFFFFFFFu;
constexpr uint16_t FECHA_DOS = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, as spreadsheet writers do

// Zip fields are little-endian: 0x1234 goes out as 0x34, then 0x12.
void _u16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void _u32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void _u64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void _poner_u32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void _poner_u64(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// What the central directory says of one entry.
struct Registro {
  const EntradaZip* entrada;
  uint64_t desplazamiento = 0;  // of the local header
  uint32_t crc = 0;
  uint64_t comprimido = 0;
  uint64_t original = 0;
};

// The archive as it is written: a buffer in front of the file, and the local
// headers that still wait for their sizes.
class Archivo {
public:
  Archivo(int fd, uint64_t limite) : fd_(fd), limite_(limite) {}

  void abrir_entrada(const EntradaZip& e) {
    // The offset is taken before the header is buffered: bytes flushed plus bytes still pending.
    registros_.push_back({&e, posicion(), 0, 0, 0});
    std::string& s = pendiente_;
    _u32(s, 0x04034b50);
    _u16(s, e.zip64 ? 45 : 20);
    _u16(s, 0);  // flags: sizes are in this header, patched once known
    _u16(s, 8);  // deflate
    _u16(s, 0);
    _u16(s, FECHA_DOS);
    _u32(s, 0);  // crc, patched
    // A zip64 header sets both 32-bit sizes to 0xFFFFFFFF and keeps the real ones in the 20-byte
    // extra field below: 4 bytes of id and length, then two 64-bit values.
    _u32(s, e.zip64 ? LIMITE_32 : 0);
    _u32(s, e.zip64 ? LIMITE_32 : 0);
    _u16(s, static_cast<uint16_t>(e.nombre.size()));
    _u16(s, e.zip64 ? 20 : 0);
    s += e.nombre;
    if (e.zip64) {
      _u16(s, 0x0001);
      _u16(s, 16);
      _u64(s, 0);
      _u64(s, 0);
    }
  }

  void agregar(const std::string& comprimido, uint32_t crc, uint64_t original) {
    Registro& r = registros_.back();
    // Extends the running CRC by the piece's CRC over its length; the first piece, combined with
    // 0, keeps its own CRC.
    r.crc = static_cast<uint32_t>(crc32_combine(r.crc, crc, static_cast<z_off_t>(original)));
    r.original += original;
    _datos(comprimido.data(), comprimido.size());
  }

  void cerrar_entrada() {
    _datos(CIERRE_DEFLATE.data(), CIERRE_DEFLATE.size());
    Registro& r = registros_.back();
    // Both sizes are final only here, closing bytes included, so an entry without zip64 that
    // reaches the limit is refused before its header is patched.
    if (!r.entrada->zip64 && (r.original >= limite_ || r.comprimido >= limite_))
      throw std::length_error("entrada zip de más de 4 GB sin zip64");
    char cabecera[12];
    _poner_u32(cabecera, r.crc);
    if (r.entrada->zip64) {
      // Offset 14 is the CRC: after the 4-byte signature and five 2-byte fields.
      _parchear(r.desplazamiento + 14, cabecera, 4);
      char tamanos[16];
      _poner_u64(tamanos, r.original);
      _poner_u64(tamanos + 8, r.comprimido);
      // The 64-bit sizes start past the 30-byte fixed header, the name and the 4-byte extra-field
      // header, uncompressed size first.
      _parchear(r.desplazamiento + 30 + r.entrada->nombre.size() + 4, tamanos, 16);
    } else {
      _poner_u32(cabecera + 4, static_cast<uint32_t>(r.comprimido));
      _poner_u32(cabecera + 8, static_cast<uint32_t>(r.original));
      _parchear(r.desplazamiento + 14, cabecera, 12);
    }
  }

  // Central directory and its end records.
  void terminar() {
    const uint64_t inicio = posicion();
    std::string& s = pendiente_;
    // The buffer may still hold entry data; `pendientes` marks where the directory starts, so
    // `tamano` counts only directory bytes.
    const size_t pendientes = s.size();
    for (const Registro& r : registros_) {
      // 64-bit values only for the fields that need them: some readers refuse a
      // central zip64 field whose value would fit in 32 bits.
      const bool z64_original = r.original >= limite_;
      const bool z64_comprimido = r.comprimido >= limite_;
      const bool z64_desplazamiento = r.desplazamiento >= limite_;
      // 8 bytes per overflowing field. With a 4 GB limit, an entry of 5 GB uncompressed and 3 GB
      // compressed at offset 0 gets extra 8 and an extra field of 12 bytes.
      const uint16_t extra = static_cast<uint16_t>(8 * (z64_original + z64_comprimido + z64_desplazamiento));
      _u32(s, 0x02014b50);
      _u16(s, (3 << 8) | 45);  // made by Unix, zip 4.5
      _u16(s, extra || r.entrada->zip64 ? 45 : 20);
      _u16(s, 0);
      _u16(s, 8);
      _u16(s, 0);
      _u16(s, FECHA_DOS);
      _u32(s, r.crc);
      _u32(s, z64_comprimido ? LIMITE_32 : static_cast<uint32_t>(r.comprimido));
      _u32(s, z64_original ? LIMITE_32 : static_cast<uint32_t>(r.original));
      _u16(s, static_cast<uint16_t>(r.entrada->nombre.size()));
      _u16(s, extra ? static_cast<uint16_t>(extra + 4) : 0);
      _u16(s, 0);  // comment
      _u16(s, 0);  // disk
      _u16(s, 0);  // internal attributes
      _u32(s, 0100644u << 16);  // regular file, rw-r--r--
      _u32(s, z64_desplazamiento ? LIMITE_32 : static_cast<uint32_t>(r.desplazamiento));
      s += r.entrada->nombre;
      if (extra) {
        _u16(s, 0x0001);
        _u16(s, extra);
        if (z64_original) _u64(s, r.original);
        if (z64_comprimido) _u64(s, r.comprimido);
        if (z64_desplazamiento) _u64(s, r.desplazamiento);
      }
    }
    const uint64_t tamano = s.size() - pendientes;
    const uint64_t fin = inicio + tamano;
    const uint64_t n = registros_.size();
    // The zip64 records are added when the entry count reaches 0xFFFF or the directory's start or
    // size reaches the limit; the classic record then carries clamped values.
    const bool z64 = n >= 0xFFFF || inicio >= limite_ || tamano >= limite_;
    if (z64) {
      _u32(s, 0x06064b50);
      // 44 is the record's length after its first 12 bytes: 2+2+4+4, then four 8-byte values.
      _u64(s, 44);
      _u16(s, (3 << 8) | 45);
      _u16(s, 45);
      _u32(s, 0);
      _u32(s, 0);
      _u64(s, n);
      _u64(s, n);
      _u64(s, tamano);
      _u64(s, inicio);
      _u32(s, 0x07064b50);
      _u32(s, 0);
      _u64(s, fin);
      _u32(s, 1);
    }
    _u32(s, 0x06054b50);
    _u16(s, 0);
    _u16(s, 0);
    _u16(s, static_cast<uint16_t>(std::min<uint64_t>(n, 0xFFFF)));
    _u16(s, static_cast<uint16_t>(std::min<uint64_t>(n, 0xFFFF)));
    _u32(s, static_cast<uint32_t>(std::min<uint64_t>(tamano, LIMITE_32)));
    _u32(s, static_cast<uint32_t>(std::min<uint64_t>(inicio, LIMITE_32)));
    _u16(s, 0);
    _vaciar();
  }

private:
  uint64_t posicion() const { return escritos_ + pendiente_.size(); }

  void _datos(const char* p, size_t n) {
    registros_.back().comprimido += n;
    pendiente_.append(p, n);
    // The buffer is flushed whole once 1 MiB is pending, and a header is appended in one go, so
    // each header sits wholly in the buffer or wholly in the file, as _parchear needs.
    if (pendiente_.size() >= (size_t{1} << 20)) _vaciar();
  }

  void _vaciar() {
    escribir_todo(fd_, pendiente_.data(), pendiente_.size());
    escritos_ += pendiente_.size();
    pendiente_.clear();
  }

  // Overwrites bytes already given, in the buffer or in the file.
  void _parchear(uint64_t desplazamiento, const char* p, size_t n) {
    // An offset at or past escritos_ lies in the buffer and is copied in place; earlier bytes are
    // rewritten in the file at their position.
    if (desplazamiento >= escritos_)
      std::copy(p, p + n, pendiente_.begin() + static_cast<std::ptrdiff_t>(desplazamiento - escritos_));
    else
      escribir_en(fd_, p, n, desplazamiento);
  }

  int fd_;
  uint64_t limite_;
  uint64_t escritos_ = 0;
  std::string pendiente_;
  std::vector<Registro> registros_;
};

struct Trozo {
  std::string comprimido;
  uint32_t crc = 0;
  uint64_t original = 0;
  bool listo = false;
};

// Pieces generated and compressed by every thread, written in order by whichever
// thread finds the next one ready.
class Canal {
public:
  Canal(const std::vector<EntradaZip>& entradas, Archivo& archivo, size_t ranuras, int nivel)
      : entradas_(entradas), archivo_(archivo), ranuras_(ranuras), nivel_(nivel) {
    for (size_t e = 0; e < entradas.size(); ++e)
      for (size_t t = 0; t < entradas[e].trozos.size(); ++t) tareas_.push_back({e, t});
  }

  void trabajar() {
    std::optional<CompresorTrozos> compresor;
    if (!_proteger([&] { compresor.emplace(nivel_); })) return;
    std::string xml;
    std::unique_lock bloqueo(mutex_);
    for (;;) {
      if (error_) return;
      // Writing comes first, with one writer at a time, so pieces reach the file in task order
      // though they are produced out of order.
      if (!escribiendo_ && siguiente_escritura_ < tareas_.size() &&
          ranuras_[siguiente_escritura_ % ranuras_.size()].listo) {
        escribiendo_ = true;
        const size_t g = siguiente_escritura_;
        bloqueo.unlock();
        const bool bien = _proteger([&] { _escribir(g); });
        bloqueo.lock();
        escribiendo_ = false;
        if (!bien) return;
        ranuras_[g % ranuras_.size()].listo = false;
        ++siguiente_escritura_;
        cambio_.notify_all();
        continue;
      }
      // A task starts only within ranuras_ tasks of the next write, so its slot, g modulo the slot
      // count, was already written. With 10 slots and the next write at 3, tasks up to 12 may
      // start, and task 12 reuses slot 2.
      if (siguiente_tarea_ < tareas_.size() && siguiente_tarea_ < siguiente_escritura_ + ranuras_.size()) {
        const size_t g = siguiente_tarea_++;
        bloqueo.unlock();
        const bool bien = _proteger([&] { _producir(g, *compresor, xml); });
        bloqueo.lock();
        if (!bien) return;
        ranuras_[g % ranuras_.size()].listo = true;
        cambio_.notify_all();
        continue;
      }
      if (siguiente_escritura_ == tareas_.size()) return;
      cambio_.wait(bloqueo);
    }
  }

  void relanzar() const {
    if (error_) std::rethrow_exception(error_);
  }

  size_t tareas() const { return tareas_.size(); }

private:
  template <typename F>
  bool _proteger(F&& f) {
    try {
      f();
      return true;
    } catch (...) {
      std::lock_guard bloqueo(mutex_);
      // Only the first error is kept; notify_all wakes the waiting threads so they see it and
      // return.
      if (!error_) error_ = std::current_exception();
      cambio_.notify_all();
      return false;
    }
  }

  void _producir(size_t g, CompresorTrozos& compresor, std::string& xml) {
    const auto [e, t] = tareas_[g];
    // The slot belongs to this producer until it is marked ready, because the writer reads only
    // ready slots.
    Trozo& trozo = ranuras_[g % ranuras_.size()];
    xml.clear();
    entradas_[e].trozos[t](xml);
    trozo.crc = crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(xml.data()), xml.size());
    trozo.original = xml.size();
    trozo.comprimido.clear();
    compresor.comprimir(xml, trozo.comprimido);
  }

  void _escribir(size_t g) {
    const auto [e, t] = tareas_[g];
    const Trozo& trozo = ranuras_[g % ranuras_.size()];
    if (t == 0) archivo_.abrir_entrada(entradas_[e]);
    archivo_.agregar(trozo.comprimido, trozo.crc, trozo.original);
    if (t + 1 == entradas_[e].trozos.size()) archivo_.cerrar_entrada();
  }

  const std::vector<EntradaZip>& entradas_;
  Archivo& archivo_;
  std::vector<std::pair<size_t, size_t>> tareas_;  // (entry, piece) in archive order
  std::vector<Trozo> ranuras_;
  int nivel_;
  std::mutex mutex_;
  std::condition_variable cambio_;
  size_t siguiente_tarea_ = 0;
  size_t siguiente_escritura_ = 0;
  bool escribiendo_ = false;
  std::exception_ptr error_;
};

}  // namespace

void escribir_zip(int fd, const std::vector<EntradaZip>& entradas, const OpcionesZip& opciones) {
  Archivo archivo(fd, opciones.limite_32_bits);
  for (const EntradaZip& e : entradas)
    if (e.trozos.empty()) throw std::invalid_argument("entrada zip sin contenido: " + e.nombre);
  unsigned hilos = opciones.hilos ? opciones.hilos : hilos_del_equipo();
  // Slots are twice the thread count plus two, taken before the clamp below: 4 threads give 10
  // slots.
  Canal canal(entradas, archivo, 2 * size_t{hilos} + 2, opciones.nivel);
  hilos = static_cast<unsigned>(std::min<size_t>(hilos, std::max<size_t>(1, canal.tareas())));
  // Each thread works until the archive is written; a thread whose turn comes
  // after that finds nothing left.
  repartir_tareas(hilos, hilos, [&](size_t) { canal.trabajar(); });
  // The directory is written only after every thread finished without error.
  canal.relanzar();
  archivo.terminar();
}

}  // namespace zema
