/*
 * Runs the positional command line. Up to ten arguments are read into a Seleccion, and the age,
 * date and exchange rate are parsed and range-checked. The additional ICC files are looked up in
 * the given folder, and the excluded validation codes come from the settings. The resulting
 * Informe is written as a workbook named for the cut-off date in the credit file's folder, and its
 * path is printed.
 */
#include "app/linea_comandos.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "ejecucion/diseno_libro.h"
#include "ejecucion/ejecucion.h"
#include "ejecucion/tiempos_fase.h"
#include "intake/archivos.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "reference/configuracion.h"

namespace zema {

namespace fs = std::filesystem;

// Position 1 is argumentos[0]. For example, with {"c.xlsx", "  -  "}, position 2 trims to "-" and
// gives nullopt, as do positions 0 and 11.
std::optional<std::string> argumento_opcional(const std::vector<std::string>& argumentos, size_t indice) {
  if (indice == 0 || indice > argumentos.size()) return std::nullopt;
  const std::string_view valor = recortar(argumentos[indice - 1]);
  if (valor.empty() || valor == "-") return std::nullopt;
  return std::string(valor);
}

namespace {

// A value that overflows int comes back as -1 or 121, so the caller's 0 to 120 check reports it as
// out of range rather than unreadable. Example: "99999999999" gives 121 and the range message,
// "-3" passes here and is refused by the caller, and "12a" throws here.
int _leer_edad(const std::string& texto) {
  std::string_view t = recortar(texto);
  // One optional sign, then decimal digits only.
  const std::string_view digitos = t.substr(!t.empty() && (t.front() == '+' || t.front() == '-') ? 1 : 0);
  const bool solo_digitos = !digitos.empty() && digitos.find_first_not_of("0123456789") == std::string_view::npos;
  // from_chars does not accept a leading '+', so the '+' is dropped before parsing; a '-' stays
  // and is read as the sign.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int edad = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), edad);
  // A whole number too large for an int is out of the accepted range, not unreadable.
  if (solo_digitos && res.ec == std::errc::result_out_of_range) return t.front() == '-' ? -1 : 121;
  if (!solo_digitos || res.ec != std::errc() || res.ptr != t.data() + t.size())
    throw ErrorZema("La edad mínima debe ser un número entero: '" + texto + "'.");
  return edad;
}

double _leer_tipo_cambio(const std::string& texto) {
  const auto v = leer_decimal(recortar(texto));
  if (!v) throw ErrorZema("El tipo de cambio oficial debe ser un número: '" + texto + "'.");
  // The limit applies to the magnitude; the sign is kept as read.
  if (std::fabs(*v) > TIPO_CAMBIO_MAXIMO)
    throw ErrorZema("El tipo de cambio oficial no puede ser mayor que 1000000: '" + texto + "'.");
  return *v;
}

}  // namespace

void ejecutar_linea_comandos(const std::vector<std::string>& argumentos, std::ostream& salida) {
  Seleccion p;
  // Only the first ten arguments are used; any further ones are ignored.
  std::vector<std::string> args(argumentos.begin(),
                                argumentos.begin() + static_cast<long>(std::min<size_t>(argumentos.size(), 10)));
  // 1. Paths.
  p.ruta_credito = args.at(0);
  p.ruta_persona = argumento_opcional(args, 2);
  p.ruta_credito_persona = argumento_opcional(args, 3);
  p.ruta_analista = argumento_opcional(args, 4);
  p.ruta_manual = argumento_opcional(args, 5);
  const auto carpeta_adicionales = argumento_opcional(args, 6);

  // 2. Minimum age.
  p.edad_minima_nacimiento_anios = args.size() >= 7 ? _leer_edad(args[6]) : 18;
  // Position 7 defaults to 18 when absent; a given text must parse and then fall within 0 to 120.
  if (p.edad_minima_nacimiento_anios < 0 || p.edad_minima_nacimiento_anios > 120)
    throw ErrorZema("La edad minima debe estar entre 0 y 120.");

  // 3. Cut-off date.
  p.fecha_corte = args.size() >= 8 ? parsear_fecha_yyyymmdd(args[7]) : ultimo_dia_mes_anterior();

  // 4. Additional files, only from the given folder itself.
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable folder from throwing, so such a folder
  // just adds no files. For each known key an empty search result means that file is absent and is
  // skipped.
  if (carpeta_adicionales && fs::is_directory(*carpeta_adicionales, ec)) {
    for (const auto& [clave, etiqueta] : ARCHIVOS_ICC_ADICIONALES) {
      const std::string ruta = buscar_archivo_icc(*carpeta_adicionales, clave);
      if (!ruta.empty()) p.rutas_adicionales.emplace_back(clave, ruta);
    }
  }

  // 5-6. Exchange rate and previous period.
  if (args.size() >= 9) p.tipo_cambio_oficial_corte = _leer_tipo_cambio(args[8]);
  p.ruta_periodo_anterior = argumento_opcional(args, 10);

  // 7. Disabled validations and the settings file they came from.
  ValidacionesExcluidas excluidas = cargar_validaciones_excluidas();
  p.validaciones_excluidas = std::move(excluidas.codigos);
  p.ruta_configuracion = excluidas.ruta;

  // 8. The run, and its workbook beside the credit file, as passed.
  const Informe informe = ejecutar(p);
  // The folder is the first argument's parent as typed, so a bare file name gives an empty parent
  // and the workbook lands in the working directory.
  const fs::path ruta_salida = fs::path(args[0]).parent_path() / crear_nombre_archivo_resultado(p.fecha_corte);
  escribir_informe(informe, ruta_salida);
  marcar_fase("escritura del libro");
  salida << "Resultado guardado en " << ruta_salida.string() << "\n";
}

}  // namespace zema
