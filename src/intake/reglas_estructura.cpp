/*
 * Cuts cell values for findings at a character limit, notes the full length in the finding's
 * detail, and lists the structure rules for declaration.
 */
#include "intake/reglas_estructura.h"

#include <fmt/format.h>

#include "nucleo/texto.h"

namespace zema {

std::string_view inicio_para_hallazgo(std::string_view valor) {
  // A value of at most this many bytes has at most as many characters.
  if (valor.size() <= CARACTERES_MAXIMOS_VALOR_HALLAZGO) return valor;
  size_t caracteres = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so every other byte starts one. The
  // value is cut just before the start of character number limit+1. With a limit of 3, "aébc"
  // starts characters at bytes 0, 1, 3 and 4, so it returns "aéb".
  for (size_t i = 0; i < valor.size(); ++i)
    if ((static_cast<unsigned char>(valor[i]) & 0xC0) != 0x80 && caracteres++ == CARACTERES_MAXIMOS_VALOR_HALLAZGO)
      return valor.substr(0, i);
  // Reached when the value has more bytes than the limit but no more characters.
  return valor;
}

void poner_valor_hallazgo(Textos& textos, std::string_view valor, std::string_view detalle_regla) {
  const std::string_view inicio = inicio_para_hallazgo(valor);
  textos.valor = inicio;
  // An uncut value leaves the detail unchanged.
  if (inicio.size() == valor.size()) return;
  // The finding's own detail is preferred over the rule's.
  textos.detalle = detalle_valor_cortado(textos.detalle.empty() ? detalle_regla : textos.detalle, valor);
}

std::string detalle_valor_cortado(std::string_view detalle, std::string_view valor) {
  return fmt::format("{} El valor tiene {} caracteres; se muestran los primeros {}.", detalle,
                     contar_caracteres(valor), CARACTERES_MAXIMOS_VALOR_HALLAZGO);
}

void declarar_reglas_estructura(ReglasDeclaradas& reglas) {
  for (const Regla* r : {&ESTRUCTURA_ARCHIVO, &ESTRUCTURA_COLUMNAS, &ESTRUCTURA_FALTANTES, &ESTRUCTURA_EXTRAS,
                         &ESTRUCTURA_CANTIDAD_CAMPOS, &ESTRUCTURA_CAMPO_REQUERIDO, &ESTRUCTURA_TIPO_DATO,
                         &ESTRUCTURA_VARCHAR_COMILLAS, &CODIFICACION_ARCHIVO, &ESTRUCTURA_CONFIG})
    reglas.push_back(r);
}

}  // namespace zema
