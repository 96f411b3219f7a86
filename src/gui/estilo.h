#pragma once
// The look shared by the main window and the settings dialog: named colours,
// the font family and the style sheets of fields and buttons.
#include <array>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>

namespace zema::gui {

// One named colour of the interface.
struct ColorInterfaz {
  std::string_view nombre;
  std::string_view valor;  // "#RRGGBB"
};

inline constexpr std::array<ColorInterfaz, 15> COLORES_INTERFAZ = {{
    {"tinta", "#0B2036"},
    {"tinta_secundaria", "#163D5D"},
    {"azul", "#0A75B9"},
    {"azul_oscuro", "#075A90"},
    {"celeste", "#E8F6FC"},
    {"menta", "#9BE6CF"},
    {"verde", "#18A778"},
    {"verde_fondo", "#E1F6ED"},
    {"rojo", "#CF433F"},
    {"rojo_fondo", "#FDEBEA"},
    {"fondo", "#F6F8F7"},
    {"linea", "#DFE8EB"},
    {"texto_secundario", "#637789"},
    {"blanco", "#FFFFFF"},
    {"fila_alterna", "#F8FAFB"},
}};

// Colour of the footer's credit text.
inline constexpr std::string_view COLOR_PIE_CREDITO = "#AFC0CA";

// The value of a colour of COLORES_INTERFAZ ("#RRGGBB"); an unknown name is a programming error.
consteval std::string_view color(std::string_view nombre) {
  for (const auto& c : COLORES_INTERFAZ)
    if (c.nombre == nombre) return c.valor;
  throw "color desconocido";
}

inline QString qcolor_texto(std::string_view valor) {
  return QString::fromLatin1(valor.data(), static_cast<qsizetype>(valor.size()));
}

// The family the interface is drawn in.
inline constexpr const char* FAMILIA_PREFERIDA = "Segoe UI";
// Used where Segoe UI is not installed: a humanist sans-serif of close metrics (Debian's fonts-open-sans).
inline constexpr const char* FAMILIA_ALTERNATIVA = "Open Sans";

// "Segoe UI" when installed, else FAMILIA_ALTERNATIVA (and the toolkit's choice when neither is).
QString familia_fuente();

// The interface font of `puntos` points.
QFont fuente(int puntos, bool negrita = false, bool subrayada = false);

// Width of `caracteres` average characters (the width of "0") of a font, as a
// character-counted field or button is sized.
int ancho_caracteres(const QFont& fuente, int caracteres);

// Style sheet of a flat text field: white, tinta text, a linea border that turns azul with the focus.
QString estilo_entrada(int relleno_vertical);
// Style sheet of a flat button: `fondo`, `texto`, `presionado` while pressed, an optional
// linea border, and a ring with the keyboard focus (azul on white, menta on dark).
QString estilo_boton(std::string_view fondo, std::string_view texto, std::string_view presionado, bool con_borde);
// Style sheet of a white frame with a 1-pixel linea border.
QString estilo_marco_blanco();

}  // namespace zema::gui
