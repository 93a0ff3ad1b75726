// The Records menu: the Records window, Find and Delete. Each reaches the
// file through the record file layer, with the busy retry and the reports
// of every other command.
#include <algorithm>
#include <limits>

#include <vector>

#include "app/editor_window.h"
#include "app/record_list_window.h"
#include "app/record_scan.h"
#include "errorfile/error_file.h"
#include "errorfile/number_text.h"
#include "file_characters.h"
#include "platform/platform.h"
#include "record_list_reading.h"
#include "record_rows.h"
#include "record_search.h"

// Takes ownership. FindCommand calls the prompt without a null check, so one must be set before
// Find is used.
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
    // Hidden, it holds no rows: none come in either.
    connect(list_.get(), &RecordListWindow::RowsDropped, this, [this] {
      listReading_.reset();
      listPending_.reset();
      listSeen_.reset();
    });
  }
  if (listOpening_ != opening_) {
    list_->StartAfresh();
    listOpening_ = opening_;
  }
  // Shown and what the file holds, it is only raised.
  if (!list_->isVisible() || !ListIsCurrent()) ReadList(false);
  list_->MarkShown(ShownRecordOfTheFile());
  list_->ShowFresh();
}

bool EditorWindow::ListBeingRead() const {
  return listReading_ && !listReading_->Done();
}

bool EditorWindow::ListIsCurrent() const {
  return listSeen_ && file_ && ErrorFile(*file_).ChangeCount() == listSeen_;
}

void EditorWindow::ReadList(bool replacing) {
  listSeen_ = ErrorFile(*file_).ChangeCount();
  listPending_ = replacing ? std::make_unique<RecordRows>() : nullptr;
  if (!replacing) list_->ClearRows();
  listReading_ = std::make_unique<RecordListReading>(
      fileNameBuffer_, *scanHandler_,
      [this](const RecordRows& part) {
        if (listPending_)
          listPending_->Append(part);
        else
          list_->AddRows(part);
      },
      [this](bool whole) {
        if (!whole) {
          // Reported by then; the list keeps what it showed, and reads anew
          // when next asked.
          listSeen_.reset();
        } else if (listPending_) {
          list_->SetRows(std::move(*listPending_));
        }
        listPending_.reset();
      });
  listReading_->Start();
}

void EditorWindow::RefreshList() {
  if (!list_ || !list_->isVisible()) return;
  if (!fileOpen_) {
    listReading_.reset();
    listPending_.reset();
    listSeen_.reset();
    list_->SetRows({});
    return;
  }
  // Records another program added or changed since come in; nothing else
  // would have changed what it shows.
  if (!ListIsCurrent()) ReadList(true);
}

void EditorWindow::ListTakesWrite(std::optional<std::uint64_t> before,
                                  const ErrorRecordView* written, std::int16_t number) {
  if (!list_ || !list_->isVisible()) return;
  // A reading under way reads what lies after its last record as it is now.
  const std::optional<std::int16_t> reached =
      ListBeingRead() ? listReading_->LastRead()
                      : std::optional<std::int16_t>(std::numeric_limits<std::int16_t>::max());
  const bool readAlready = reached && number <= *reached;
  // The rows shown until the reading's replace them show it at once too.
  if (listPending_ || readAlready) {
    if (written != nullptr)
      list_->PutRecord(*written);
    else
      list_->RemoveRecord(number);
  }
  if (listPending_ && readAlready) {
    if (written != nullptr)
      listPending_->Put(*written);
    else
      listPending_->Remove(number);
  }
  // Counted as read only when nothing else came before it unseen.
  if (before && before == listSeen_) listSeen_ = ErrorFile(*file_).ChangeCount();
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
  ErrorFile records(*file_);
  const std::optional<std::uint64_t> before = records.ChangeCount();
  if (!records.Delete()) return;
  ListTakesWrite(before, nullptr, *shown);
  ResetForm();
}
