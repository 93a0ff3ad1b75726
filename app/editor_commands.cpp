// The editor window's commands: one row each, in menu and Tab order.
#include "app/editor_window.h"
#include "app/form_ids.h"

namespace {

using Row = CommandRow<EditorWindow>;

using Handler = void (EditorWindow::*)();
using Condition = bool (EditorWindow::*)() const;

// Leaves place and separatorAbove at their defaults. No row below passes a condition, so enabled
// is null throughout the table.
constexpr Row Item(const char* menu, const char* text, int id, Handler handler,
                   Condition enabled = nullptr) {
  return {.source = CommandSource::Menu,
          .id = id,
          .menu = menu,
          .text = text,
          .handler = handler,
          .enabled = enabled};
}

// The separator belongs to the row under it: moving or removing such a row takes the line with it,
// as Exit's stands between Close and Exit.
constexpr Row ItemAfterSeparator(const char* menu, const char* text, int id, Handler handler,
                                 Condition enabled = nullptr) {
  Row row = Item(menu, text, id, handler, enabled);
  row.separatorAbove = true;
  return row;
}

// A button has no menu, so menu is null. place is x, y, width and height in the form: {120, 365,
// 60, 30} starts 35 pixels under the text field, which ends at 90 + 240 = 330.
constexpr Row Button(const char* text, int id, QRect place, Handler handler,
                     Condition enabled = nullptr) {
  return {.source = CommandSource::Button,
          .id = id,
          .menu = nullptr,
          .text = text,
          .handler = handler,
          .enabled = enabled,
          .place = place};
}

}  // namespace

std::span<const CommandRow<EditorWindow>> EditorWindow::Commands() {
  using W = EditorWindow;
  // Static, since the span returned only points at the rows: an array on the stack would be gone
  // when the caller reads it. EditorWindow dispatches by source and id, so a new command takes an
  // id of its own, a handler and a row at the place where it is to appear. The buttons stand 90
  // apart and are 60 wide, which leaves 30 between neighbours.
  static constexpr Row rows[] = {
      Item("&File", "&New...", MenuId::FileNew, &W::NewFileCommand),
      Item("&File", "&Open...", MenuId::FileOpen, &W::OpenFileCommand),
      Item("&File", "&Close", MenuId::FileClose, &W::CloseFileCommand),
      ItemAfterSeparator("&File", "E&xit", MenuId::FileExit, &W::ExitCommand),
      // The keys behind the tab are shown only; no accelerator is bound.
      Item("&Edit", "&Cut\tShift+Del", MenuId::EditCut, &W::CutCommand),
      Item("&Edit", "&Copy\tShift+Ins", MenuId::EditCopy, &W::CopyCommand),
      Item("&Edit", "&Paste\tCtrl+Ins", MenuId::EditPaste, &W::PasteCommand),
      Item("&Records", "&List...", MenuId::RecordsList, &W::ListCommand),
      Item("&Records", "&Find...", MenuId::RecordsFind, &W::FindCommand),
      Item("&Records", "&Delete", MenuId::RecordsDelete, &W::DeleteCommand),
      ItemAfterSeparator("&Records", "&Export...", MenuId::RecordsExport, &W::ExportCommand),
      Item("&Records", "&Import...", MenuId::RecordsImport, &W::ImportCommand),
      Item("&Records", "&Check...", MenuId::RecordsCheck, &W::CheckCommand),
      // Load is the second button although its id is the last.
      Button("Save", ControlId::SaveButton, {120, 365, 60, 30}, &W::SaveCommand),
      Button("Load", ControlId::LoadButton, {210, 365, 60, 30}, &W::LoadCommand),
      Button("Clear", ControlId::ClearButton, {300, 365, 60, 30}, &W::ClearCommand),
      Button("Next", ControlId::NextButton, {390, 365, 60, 30}, &W::NextCommand),
      Button("Prev", ControlId::PrevButton, {480, 365, 60, 30}, &W::PrevCommand),
  };
  return rows;
}
