// The context menu of a field of the form: Undo, Redo, Cut, Copy, Paste,
// Delete and Select All, as Qt's own has them. Qt's asks the clipboard's
// owner whether it holds text before it opens, to set Paste's state, and an
// owner that has stopped held the window for seconds; this one offers Paste
// whenever the field takes one (a paste of nothing changes nothing).
#pragma once

#include <functional>

class QMenu;
class QWidget;

struct FieldEditing {
  bool ReadOnly = false;
  bool CanUndo = false;
  bool CanRedo = false;
  bool HasSelection = false;
  bool IsEmpty = true;
  std::function<void()> Undo, Redo, Cut, Copy, Paste, Delete, SelectAll;
};

// A new menu for field, deleted when it closes.
QMenu* MakeEditMenu(QWidget* field, const FieldEditing& editing);
