#include <nlohmann/json.hpp>

#include "app/linea_comandos.h"
#include "ejecucion/tiempos_fase.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>

#include "accounting/catalogo_cuentas.h"
#include "nucleo/fechas.h"
#include "libro/libro_resultado.h"
#include "ejecucion/validacion_icc.h"
#include "coverage/documentacion.h"
#include "intake/archivos.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "reference/configuracion.h"

namespace zema {

namespace fs = std::filesystem;

const std::vector<std::string> HOJAS_CON_NOTA_LINEA_COMANDOS = {
    "Clasif_Provision", "Situacion_Estado", "Validaciones_Excluidas", "Catalogo_Cuentas", "Cobertura"};

std::optional<std::string> argumento_opcional(const std::vector<std::string>& argumentos, size_t indice) {
  if (indice == 0 || indice > argumentos.size()) return std::nullopt;
  const std::string_view valor = recortar(argumentos[indice - 1]);
  if (valor.empty() || valor == "-") return std::nullopt;
  return std::string(valor);
}

namespace {

int _leer_edad(const std::string& texto) {
  std::string_view t = recortar(texto);
  // One optional sign, then decimal digits only.
  const std::string_view digitos = t.substr(!t.empty() && (t.front() == '+' || t.front() == '-') ? 1 : 0);
  const bool solo_digitos = !digitos.empty() && digitos.find_first_not_of("0123456789") == std::string_view::npos;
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
  return *v;
}

// Every file the run reads, with its name, size and SHA-256, for the record the workbook keeps.
std::vector<ArchivoEntrada> _archivos_entrada(const ParametrosValidacion& p, const fs::path& configuracion) {
  std::vector<std::pair<std::string, std::string>> rutas;
  const auto agregar = [&](const std::string& etiqueta, const std::optional<std::string>& ruta) {
    if (ruta && !ruta->empty()) rutas.emplace_back(etiqueta, *ruta);
  };
  agregar("ICC_Credito", p.ruta_credito);
  agregar("ICC_Persona", p.ruta_persona);
  agregar("ICC_Credito_Persona", p.ruta_credito_persona);
  agregar("ICC_Analista", p.ruta_analista);
  agregar("Manual ICC (PDF)", p.ruta_manual);
  for (const auto& [clave, ruta] : p.rutas_adicionales)
    for (const auto& [clave_lista, etiqueta] : ARCHIVOS_ICC_ADICIONALES)
      if (clave == clave_lista) agregar(etiqueta, ruta);
  std::error_code ec;
  if (p.ruta_periodo_anterior && fs::is_directory(*p.ruta_periodo_anterior, ec))
    for (const auto& [clave, etiqueta] : ARCHIVOS_ICC_COMPARABLES) {
      const std::string ruta = buscar_archivo_icc(*p.ruta_periodo_anterior, clave);
      if (!ruta.empty()) agregar(etiqueta + " del período anterior", ruta);
    }
  if (!configuracion.empty() && fs::is_regular_file(configuracion, ec))
    agregar("Configuración", configuracion.string());
  std::vector<ArchivoEntrada> archivos;
  for (const auto& [etiqueta, ruta] : rutas) archivos.push_back(describir_archivo_entrada(etiqueta, ruta));
  return archivos;
}

}  // namespace

void ejecutar_linea_comandos(const std::vector<std::string>& argumentos, std::ostream& salida) {
  const auto inicio = std::chrono::system_clock::now();
  std::vector<std::string> args(argumentos.begin(),
                                argumentos.begin() + static_cast<long>(std::min<size_t>(argumentos.size(), 10)));
  ParametrosValidacion p;
  // 1. Paths.
  p.ruta_credito = args.at(0);
  p.ruta_persona = argumento_opcional(args, 2);
  p.ruta_credito_persona = argumento_opcional(args, 3);
  p.ruta_analista = argumento_opcional(args, 4);
  p.ruta_manual = argumento_opcional(args, 5);
  const auto carpeta_adicionales = argumento_opcional(args, 6);

  // 2. Minimum age.
  p.edad_minima_nacimiento_anios = args.size() >= 7 ? _leer_edad(args[6]) : 18;
  if (p.edad_minima_nacimiento_anios < 0 || p.edad_minima_nacimiento_anios > 120)
    throw ErrorZema("La edad minima debe estar entre 0 y 120.");

  // 3. Cut-off date.
  const Fecha fecha_corte = args.size() >= 8 ? parsear_fecha_yyyymmdd(args[7]) : ultimo_dia_mes_anterior();
  p.fecha_corte = fecha_corte;

  // 4. Additional files, only from the given folder itself.
  bool hay_obligacion = false;
  std::error_code ec;
  if (carpeta_adicionales && fs::is_directory(*carpeta_adicionales, ec)) {
    for (const auto& [clave, etiqueta] : ARCHIVOS_ICC_ADICIONALES) {
      const std::string ruta = buscar_archivo_icc(*carpeta_adicionales, clave);
      if (ruta.empty()) continue;
      p.rutas_adicionales.emplace_back(clave, ruta);
      if (clave == "icc_obligacion") hay_obligacion = true;
    }
  }

  // 5-6. Exchange rate and previous period.
  if (args.size() >= 9) p.tipo_cambio_oficial_corte = _leer_tipo_cambio(args[8]);
  p.ruta_periodo_anterior = argumento_opcional(args, 10);

  // 7. Disabled validations and the settings file they came from.
  auto excluidas = cargar_validaciones_excluidas();
  p.validaciones_excluidas = excluidas.codigos;

  // 8. The run; meanwhile the input files are read again for the workbook's record of them.
  auto archivos = std::async(std::launch::async, [&p, &excluidas] { return _archivos_entrada(p, excluidas.ruta); });
  marcar_fase("inicio");
  ResultadoValidacion r = validar_icc(p);

  // 9. Output path beside the credit file, as passed.
  const fs::path ruta_salida = fs::path(args[0]).parent_path() / crear_nombre_archivo_resultado(fecha_corte);

  // 10. Documentation tables.
  const bool hay_credito = !args[0].empty() && fs::exists(args[0], ec);
  TablaValores cobertura = integrar_documentacion_en_cobertura(r.cobertura, excluidas.ruta.string());
  TablaValores excluidas_tabla = crear_dataframe_validaciones_excluidas(
      p.ruta_periodo_anterior.value_or(""), hay_credito, hay_obligacion, excluidas.codigos, std::nullopt,
      std::nullopt);
  TablaValores catalogo = crear_dataframe_catalogo_cuentas(fecha_corte);

  // 11. The ten sheets.
  std::vector<std::pair<std::string, TablaValores>> hojas;
  hojas.emplace_back("Resumen", std::move(r.resumen));
  hojas.emplace_back("Credito_Inconsistencias", std::move(r.credito));
  hojas.emplace_back("Persona_Inconsistencias", std::move(r.persona));
  hojas.emplace_back("Cruces_Inconsistencias", std::move(r.cruces));
  hojas.emplace_back("Otros_Inconsistencias", std::move(r.otras));
  hojas.emplace_back("Clasif_Provision", std::move(r.clasificacion));
  hojas.emplace_back("Situacion_Estado", std::move(r.situacion));
  hojas.emplace_back("Cobertura", std::move(cobertura));
  hojas.emplace_back("Validaciones_Excluidas", std::move(excluidas_tabla));
  hojas.emplace_back("Catalogo_Cuentas", std::move(catalogo));
  std::map<std::string, int> filas_inicio;
  for (const auto& hoja : HOJAS_CON_NOTA_LINEA_COMANDOS) filas_inicio[hoja] = 3;
  ProcedenciaLibro procedencia;
  procedencia.ejecucion = inicio;
  procedencia.fecha_corte = fecha_corte;
  procedencia.tipo_cambio = p.tipo_cambio_oficial_corte;
  procedencia.edad_minima = p.edad_minima_nacimiento_anios;
  procedencia.validaciones_desactivadas.assign(excluidas.codigos.begin(), excluidas.codigos.end());
  procedencia.archivos = archivos.get();
  OpcionesLibro opciones;
  opciones.procedencia = std::move(procedencia);
  marcar_fase("documentación y procedencia");
  escribir_libro_resultado(ruta_salida, hojas, filas_inicio, opciones);
  marcar_fase("escritura del libro");

  // 12.
  salida << "Resultado guardado en " << ruta_salida.string() << "\n";
}

}  // namespace zema
