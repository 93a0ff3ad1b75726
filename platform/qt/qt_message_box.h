// The Qt form of MessageBox, private to Vellumcraft::platform_qt.
#pragma once

#include <QMessageBox>

namespace platform {

// A QMessageBox with the old platform's buttons, icons and results. Boxes
// with Abort/Retry/Ignore or Yes/No have no way out but their buttons: Esc
// and the title bar's close do nothing there, as they did before.
class LegacyMessageBox : public QMessageBox {
  Q_OBJECT

 public:
  LegacyMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style);

  // Runs the box in a nested loop and returns the IDxxx of the button
  // pressed, or 0 when the loop ended without one (the application quit).
  int Run();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool buttonsOnly_ = false;
};

}  // namespace platform
