/*
 * Builds a field's context menu from a snapshot of its state: Label makes the texts, Add turns
 * each into an action, and MakeEditMenu puts them in order. The enabled states are fixed when the
 * menu is made, so each opening needs a fresh FieldEditing. A read-only field gets Copy and Select
 * All alone.
 */
#include "edit_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>

namespace {

// Qt's own words for them, so that a translation of Qt's shows here too.
QString Label(const char* text, QKeySequence::StandardKey keys) {
  QString label = QLineEdit::tr(text);
  const QKeySequence sequence(keys);
  if (!sequence.isEmpty()) label += u'\t' + sequence.toString(QKeySequence::NativeText);
  return label;
}

void Add(QMenu* menu, const QString& label, bool enabled, const std::function<void()>& run) {
  QAction* item = menu->addAction(label);
  item->setEnabled(enabled);
  // The menu is the connection's context, so the handler goes with it; run is copied, and the
  // caller's FieldEditing need not outlive the call.
  QObject::connect(item, &QAction::triggered, menu, run);
}

}  // namespace

QMenu* MakeEditMenu(QWidget* field, const FieldEditing& editing) {
  auto* menu = new QMenu(field);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool editable = !editing.ReadOnly;
  if (editable) {
    Add(menu, Label("&Undo", QKeySequence::Undo), editing.CanUndo, editing.Undo);
    Add(menu, Label("&Redo", QKeySequence::Redo), editing.CanRedo, editing.Redo);
    menu->addSeparator();
    Add(menu, Label("Cu&t", QKeySequence::Cut), editing.HasSelection, editing.Cut);
  }
  Add(menu, Label("&Copy", QKeySequence::Copy), editing.HasSelection, editing.Copy);
  if (editable) {
    Add(menu, Label("&Paste", QKeySequence::Paste), true, editing.Paste);
    Add(menu, QLineEdit::tr("Delete"), editing.HasSelection, editing.Delete);
  }
  menu->addSeparator();
  Add(menu, Label("Select All", QKeySequence::SelectAll), !editing.IsEmpty, editing.SelectAll);
  return menu;
}
