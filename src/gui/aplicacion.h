#pragma once
// The window entry: loads the settings, opens the main window and runs the
// event loop until it is closed.
#include <memory>

#include "gui/ventana_principal.h"

namespace zema::gui {

class Dialogos;

// Loads the settings as the window holds them (percentages, their file and the
// disabled set) and builds the main window, hidden, with the icon set for every
// window. When the settings are unusable, shows the error box "Configuración
// inválida" with the message and returns no window.
std::unique_ptr<VentanaPrincipal> crear_ventana_principal(Dialogos& dialogos);

// How the window entry ended.
// The window closes only once its job has ended, so no job outlives it.
struct SalidaVentana {
  int estado = 0;  // exit status of the program
};

// Opens the window with `valores` in its fields and returns when it is closed.
// Needs `argc`/`argv` for the toolkit; fails with ErrorZema when no display is available.
SalidaVentana ejecutar_gui(int& argc, char** argv, const ValoresVentana& valores = {});

}  // namespace zema::gui
