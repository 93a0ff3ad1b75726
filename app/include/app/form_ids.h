// The identifiers of the main window's controls and menu commands; the rows
// of EditorWindow::Commands() bind them to their handlers. Menu commands
// and control notifications are looked up apart, so the menu's Close (101)
// never meets the Error Number field (also 101).
#pragma once

namespace ControlId {
inline constexpr int NumberEdit = 101;
inline constexpr int NameEdit = 102;
inline constexpr int TextEdit = 103;
inline constexpr int SaveButton = 104;
inline constexpr int ClearButton = 105;
inline constexpr int NextButton = 106;
inline constexpr int PrevButton = 107;
inline constexpr int LoadButton = 108;
inline constexpr int NumberLabel = 200;
inline constexpr int NameLabel = 201;
inline constexpr int TextLabel = 202;
}  // namespace ControlId

namespace MenuId {
inline constexpr int EditCut = 24320;
inline constexpr int EditCopy = 24321;
inline constexpr int EditPaste = 24322;
inline constexpr int FileNew = 24329;
inline constexpr int FileOpen = 24330;
inline constexpr int FileExit = 24340;
inline constexpr int FileClose = 101;
inline constexpr int RecordsList = 24401;
inline constexpr int RecordsFind = 24402;
inline constexpr int RecordsDelete = 24403;
inline constexpr int RecordsExport = 24404;
inline constexpr int RecordsImport = 24405;
inline constexpr int RecordsCheck = 24406;
}  // namespace MenuId
