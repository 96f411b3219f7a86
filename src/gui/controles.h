#pragma once
// Two small controls of the main window: the indeterminate progress bar of the
// processing state and the minimum-age spin box that keeps whatever was typed.
#include <optional>

#include <QAbstractSpinBox>
#include <QWidget>

class QTimer;

namespace zema::gui {

// A block that runs back and forth over a trough while a job runs, one step every 12 ms.
class BarraIndeterminada : public QWidget {
public:
  explicit BarraIndeterminada(QWidget* padre = nullptr);
  void iniciar();
  void detener();
  bool en_movimiento() const;

protected:
  void paintEvent(QPaintEvent* evento) override;

private:
  void avanzar();

  QTimer* temporizador_;
  int posicion_ = 0;  // 0 to 100
  int sentido_ = 1;
};

// A spin box over free text: the arrows step a whole number between its limits,
// while the text keeps what the user typed (even an invalid or empty value),
// so the run's own check reports it instead of the box silently undoing it.
class CampoEdad : public QAbstractSpinBox {
public:
  CampoEdad(int minimo, int maximo, QWidget* padre = nullptr);
  QString texto() const;
  void establecer_texto(const QString& texto);
  void stepBy(int pasos) override;
  QValidator::State validate(QString& entrada, int& posicion) const override;
  void fixup(QString& entrada) const override;

protected:
  StepEnabled stepEnabled() const override;

private:
  // The whole number typed, when the text is one.
  std::optional<int> valor() const;

  int minimo_;
  int maximo_;
};

}  // namespace zema::gui
