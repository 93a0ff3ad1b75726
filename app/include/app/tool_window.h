// ToolWindow: a window of its own beside the editor's main window (the
// Records window, the findings of Check and Import). It never ends the
// program when closed, Esc closes it, it stands right of its owner, and a
// screen reader announces it as a window with its title, where Qt would
// announce a plain widget as a filler.
#pragma once

#include <QWidget>

class ToolWindow : public QWidget {
  Q_OBJECT

 public:
  // Owned by owner (Qt parenting), which it closes with.
  ToolWindow(QWidget* owner, const QString& title);

 protected:
  bool event(QEvent* event) override;
};
