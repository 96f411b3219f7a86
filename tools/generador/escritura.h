#pragma once
// Writers of the generated delimited text files: a buffered output, the cell of
// one field written by its declared type, and the file with a header line and one
// line per record, written beside its name and renamed when complete.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generador/azar.h"
#include "generador/modelo.h"
#include "generador/referencia.h"

namespace zema::generador {

// Output buffer written to the file in large blocks.
class Salida {
public:
  explicit Salida(std::FILE* f) : f_(f) { texto_.reserve(kBloque + 4096); }
  void texto(std::string_view s) { texto_.append(s); }
  void caracter(char c) { texto_.push_back(c); }
  void entero(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    texto_.append(buf, static_cast<size_t>(r.ptr - buf));
  }
  // Whole number with at least `ancho` digits (leading zeros).
  void entero_ancho(int64_t v, int ancho) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (int i = static_cast<int>(r.ptr - buf); i < ancho; ++i) texto_.push_back('0');
    texto_.append(buf, static_cast<size_t>(r.ptr - buf));
  }
  // Fixed-point number given in units of 10^-decimales.
  void fijo(int64_t unidades, int decimales) {
    if (decimales <= 0) return entero(unidades);
    if (unidades < 0) {
      texto_.push_back('-');
      unidades = -unidades;
    }
    int64_t escala = 1;
    for (int i = 0; i < decimales; ++i) escala *= 10;
    entero(unidades / escala);
    texto_.push_back('.');
    entero_ancho(unidades % escala, decimales);
  }
  void fin_linea() {
    texto_.push_back('\n');
    if (texto_.size() >= kBloque) vaciar();
  }
  void vaciar() {
    if (!texto_.empty() && std::fwrite(texto_.data(), 1, texto_.size(), f_) != texto_.size())
      throw std::runtime_error("No se pudo escribir el archivo generado.");
    texto_.clear();
  }

private:
  static constexpr size_t kBloque = size_t{1} << 20;
  std::FILE* f_;
  std::string texto_;
};

// Writes the file to a temporary name beside `destino` and renames it at the end.
template <typename F>
std::filesystem::path escribir_atomico(const std::filesystem::path& destino, F&& escribir) {
  const std::filesystem::path temporal = destino.string() + ".tmp";
  std::FILE* f = std::fopen(temporal.string().c_str(), "wb");
  if (!f) throw std::runtime_error("No se pudo crear " + temporal.string() + ".");
  try {
    Salida salida(f);
    escribir(salida);
    salida.vaciar();
  } catch (...) {
    std::fclose(f);
    std::filesystem::remove(temporal);
    throw;
  }
  if (std::fclose(f) != 0) {
    std::filesystem::remove(temporal);
    throw std::runtime_error("No se pudo cerrar " + temporal.string() + ".");
  }
  std::filesystem::rename(temporal, destino);
  return destino;
}

inline int64_t potencia10(int n) {
  int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// One cell of a record, written by the field's declared type: texts in double
// quotes (every value when `comillas_en_todo`), dates yyyymmdd, decimals with the
// declared precision.
class Celda {
public:
  Celda(Salida& s, const Campo& c, bool comillas_en_todo)
      : s_(s), c_(c), comillas_(comillas_en_todo || c.tipo == Tipo::texto) {}
  void entero(int64_t v) {
    abrir();
    if (c_.tipo == Tipo::decimal) s_.fijo(v * potencia10(c_.precision), c_.precision);
    else s_.entero(v);
    cerrar();
  }
  // A number given in units of 10^-escala.
  void fijo(int64_t unidades, int escala) {
    abrir();
    if (c_.tipo == Tipo::decimal) {
      if (escala > c_.precision) unidades /= potencia10(escala - c_.precision);
      else unidades *= potencia10(c_.precision - escala);
      s_.fijo(unidades, c_.precision);
    } else if (c_.tipo == Tipo::entero || c_.tipo == Tipo::fecha) {
      s_.entero(unidades / potencia10(escala));
    } else {
      s_.fijo(unidades, escala);
    }
    cerrar();
  }
  void texto(std::string_view t) {
    if (!comillas_) return s_.texto(t);
    s_.caracter('"');
    for (const char ch : t) {
      s_.caracter(ch);
      if (ch == '"') s_.caracter('"');
    }
    s_.caracter('"');
  }
  // A date yyyymmdd written dd/mm/yyyy, as some exports write dates.
  void fecha_dia_mes_anio(int64_t yyyymmdd) {
    abrir();
    s_.entero_ancho(yyyymmdd % 100, 2);
    s_.caracter('/');
    s_.entero_ancho(yyyymmdd / 100 % 100, 2);
    s_.caracter('/');
    s_.entero(yyyymmdd / 10000);
    cerrar();
  }
  // A prefix followed by a zero-filled number, e.g. CR0000000012.
  void codigo(std::string_view prefijo, int64_t numero, int ancho) {
    abrir();
    s_.texto(prefijo);
    s_.entero_ancho(numero, ancho);
    cerrar();
  }
  void nulo() {
    abrir();
    cerrar();
  }

private:
  void abrir() {
    if (comillas_) s_.caracter('"');
  }
  void cerrar() {
    if (comillas_) s_.caracter('"');
  }
  Salida& s_;
  const Campo& c_;
  bool comillas_;
};

// Column name -> how to write it from a record.
template <typename Fila>
using Emisores = std::map<std::string, std::function<void(const Fila&, Celda&)>, std::less<>>;

// The catalogue a column without an emitter draws its codes from (some are looked up
// under another name than the column's); null when there is none.
const std::vector<std::string>* catalogo_de_columna(const Referencia& ref, std::string_view columna);

// Writes `archivo`.txt into `carpeta` with the columns that estructura.json
// declares: a column with an emitter uses it, a coded column without one gets a
// code of its catalogue, any other column stays empty. `producir(i, fila)` fills
// record i and answers whether it is written. Every record type has a `semilla`.
// With the model's `comillas_en_todo` the header names and every value are quoted.
template <typename Fila, typename Producir>
std::filesystem::path escribir_archivo(const Modelo& m, std::string_view archivo,
                                       const std::filesystem::path& carpeta, const Emisores<Fila>& emisores,
                                       size_t registros, Producir&& producir) {
  const Referencia& ref = *m.ref;
  const bool comillas = m.comillas_en_todo;
  const auto& campos = ref.campos(archivo);
  struct Plan {
    const std::function<void(const Fila&, Celda&)>* emisor = nullptr;
    const std::vector<std::string>* catalogo = nullptr;
  };
  std::vector<Plan> plan(campos.size());
  for (size_t k = 0; k < campos.size(); ++k) {
    if (const auto it = emisores.find(campos[k].nombre); it != emisores.end()) plan[k].emisor = &it->second;
    else plan[k].catalogo = catalogo_de_columna(ref, campos[k].nombre);
  }
  return escribir_atomico(carpeta / (std::string(archivo) + ".txt"), [&](Salida& s) {
    for (size_t k = 0; k < campos.size(); ++k) {
      if (k) s.caracter('|');
      if (comillas) s.caracter('"');
      s.texto(campos[k].nombre);
      if (comillas) s.caracter('"');
    }
    s.fin_linea();
    Fila fila{};
    for (size_t i = 0; i < registros; ++i) {
      if (!producir(i, fila)) continue;
      for (size_t k = 0; k < campos.size(); ++k) {
        if (k) s.caracter('|');
        Celda celda(s, campos[k], comillas);
        if (plan[k].emisor) {
          (*plan[k].emisor)(fila, celda);
        } else if (plan[k].catalogo) {
          Azar a(semilla_registro(fila.semilla, 0xCA7, k));
          celda.texto((*plan[k].catalogo)[a.indice(plan[k].catalogo->size())]);
        } else {
          celda.nulo();
        }
      }
      s.fin_linea();
    }
  });
}

}  // namespace zema::generador
