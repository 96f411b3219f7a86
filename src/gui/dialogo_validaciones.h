#pragma once
// The validation settings dialog: every validation of the merged catalogue with
// its state, a search over code, file, type and description, switches by click,
// space key and bulk buttons, and a save into the settings file.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "coverage/documentacion.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zema::gui {

class Dialogos;

class DialogoValidaciones : public QDialog {
public:
  // `excluidas` is the window's disabled set when the dialog opens; `dialogos` must outlive it.
  DialogoValidaciones(std::vector<EntradaCatalogo> catalogo, const std::set<std::string>& excluidas,
                      std::filesystem::path ruta_configuracion, Dialogos& dialogos, QWidget* padre);

  // Called with the new disabled set once it is saved, before the dialog closes.
  std::function<void(std::set<std::string>)> al_guardar;

  void actualizar_conteo();
  // Rebuilds the rows for the current search text (the selection is dropped).
  void refrescar_tabla();
  // Sets the catalogue's codes among `codigos` to `estado`, then rebuilds.
  void cambiar_estado(const std::vector<std::string>& codigos, bool estado);
  // Flips each selected code on its own.
  void alternar_seleccionados();
  // Saves the inactive codes; on failure shows the error and stays open.
  void guardar_configuracion_validaciones();

  // The state of a code as the dialog holds it (true: active).
  bool activa(const std::string& codigo) const { return activas_.at(codigo); }

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  // One code of the catalogue: its texts and the folded text the search looks in.
  struct Definicion {
    EntradaCatalogo entrada;
    std::string texto_busqueda;
  };

  QPushButton* crear_boton_configuracion(const QString& texto, const QString& nombre, std::function<void()> comando,
                                         std::string_view fondo, std::string_view texto_color);
  std::vector<std::string> codigos_seleccionados() const;
  std::vector<std::string> todos_los_codigos() const;
  // The description column takes the width the others leave (at least its minimum).
  void ajustar_descripcion();

  std::vector<std::string> orden_;                // codes in catalogue order
  std::map<std::string, Definicion> definiciones_;
  std::map<std::string, bool> activas_;
  std::filesystem::path ruta_configuracion_;
  Dialogos& dialogos_;

  QLineEdit* busqueda_ = nullptr;
  QLabel* conteo_ = nullptr;
  QTreeWidget* tabla_ = nullptr;
};

}  // namespace zema::gui
