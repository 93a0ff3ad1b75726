// The Records menu: the Records window, Find and Delete. Each reaches the
// file through the record file layer, with the busy retry and the reports
// of every other command.
#include <algorithm>
#include <vector>

#include "app/editor_window.h"
#include "app/record_list_window.h"
#include "app/record_scan.h"
#include "errorfile/error_file.h"
#include "errorfile/number_text.h"
#include "file_characters.h"
#include "platform/platform.h"
#include "record_search.h"

void EditorWindow::SetTextPrompt(std::unique_ptr<TextPrompt> prompt) {
  prompt_ = std::move(prompt);
}

bool EditorWindow::Scan(std::vector<ScannedRecord>& records) {
  // A failed reading has been reported by then.
  return ScanRecords(fileNameBuffer_, *scanHandler_, records);
}

void EditorWindow::ListCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  if (!list_) {
    list_ = std::make_unique<RecordListWindow>(this);
    connect(list_.get(), &RecordListWindow::LoadRequested, this,
            [this](std::int16_t number) { LoadFromList(number); });
    connect(list_.get(), &RecordListWindow::RefreshRequested, this, [this] { RefreshList(); });
  }
  if (listOpening_ != opening_) {
    list_->StartAfresh();
    listOpening_ = opening_;
  }
  std::vector<ScannedRecord> records;
  if (!Scan(records)) return;
  list_->ShowRecords(std::move(records));
  list_->MarkShown(ShownRecordOfTheFile());
  list_->ShowFresh();
}

void EditorWindow::RefreshList() {
  if (!list_ || !list_->isVisible()) return;
  std::vector<ScannedRecord> records;
  // A failed reading has been reported; the list keeps what it showed.
  if (fileOpen_ && !Scan(records)) return;
  list_->ShowRecords(std::move(records));
}

void EditorWindow::LoadFromList(std::int16_t number) {
  if (!fileOpen_ || !CanClose()) return;
  LoadNumber(number);
}

void EditorWindow::FindCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  const std::optional<QString> typed =
      prompt_->Ask(this, QStringLiteral("Find"), QStringLiteral("Find what:"), findText_);
  if (!typed || typed->isEmpty()) return;
  findText_ = *typed;

  std::vector<ScannedRecord> records;
  if (!Scan(records)) return;
  const std::optional<std::string> bytes = ToFileBytes(*typed);
  const std::string needle = bytes ? FoldForSearch(*bytes) : std::string();
  const auto matches = [&](const ScannedRecord& record) {
    return bytes && record.Folded.find(needle) != std::string::npos;
  };
  // From the record after the one shown, then once round from the start.
  const auto after = shownNumber_ && !isNewRecord_
                         ? std::upper_bound(records.begin(), records.end(), *shownNumber_,
                                            [](std::int16_t n, const ScannedRecord& record) {
                                              return n < record.Number;
                                            })
                         : records.begin();
  auto found = std::find_if(after, records.end(), matches);
  if (found == records.end()) {
    found = std::find_if(records.begin(), after, matches);
    if (found == after) found = records.end();
  }
  if (found == records.end()) {
    ShowInformation("Not found");
    return;
  }
  if (!CanClose()) return;
  LoadNumber(found->Number);
}

void EditorWindow::DeleteCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  // A record read before the file was closed and opened again has no
  // place in the file open now.
  const std::optional<std::int16_t> shown = ShownRecordOfTheFile();
  if (!shown) {
    ShowInformation("Please load the record to delete first.");
    return;
  }
  const std::string question = "Do you want to delete record " + NumberToText(*shown) + "?";
  if (platform::MessageBox(this, question, "Delete Record",
                           platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  if (!ErrorFile(*file_).Delete()) return;
  ResetForm();
  RefreshList();
}
