// Records > Export... and Import...: the file's records out to, and in from,
// a file in one of the registry's formats (errorfile/formats.h), through
// the core's writers, readers, rules and operations, as errfile export and
// import go through them, so that both write and take the same bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "app/editor_window.h"
#include "app/findings_window.h"
#include "errorfile/checked_rows.h"
#include "errorfile/error_file.h"
#include "errorfile/formats.h"
#include "errorfile/output.h"
#include "errorfile/record_export.h"
#include "errorfile/record_stream.h"
#include "platform/platform.h"
#include "status/status_handler.h"

namespace {

// From this many records on, an import shows its progress and can be
// cancelled.
constexpr std::size_t ProgressFrom = 300;
// How often the progress is shown, and the windows drawn.
constexpr std::size_t ProgressEvery = 256;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + '.';
}

// A heading and, one a line, the first of lines, and how many more.
std::string Listing(std::string heading, const std::vector<std::string>& lines) {
  constexpr std::size_t Shown = 10;
  for (std::size_t i = 0; i < lines.size() && i < Shown; ++i)
    heading += "\n" + lines[i];
  if (lines.size() > Shown)
    heading += "\n... and " + std::to_string(lines.size() - Shown) + " more";
  return heading;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The registry's formats that can be written, or read, and their types for
// the file dialog, in the registry's order.
struct Offered {
  std::vector<const Format*> Formats;
  std::vector<FileChooser::FileType> Types;
};

Offered FormatsThat(bool write) {
  Offered offered;
  for (const Format& format : Formats()) {
    if (write ? !format.CanWrite() : !format.CanRead()) continue;
    offered.Formats.push_back(&format);
    FileChooser::FileType type{QString::fromUtf8(format.Description.data(),
                                                 static_cast<qsizetype>(format.Description.size())),
                               {}};
    for (const std::string_view extension : format.Extensions)
      type.Extensions.append(
          QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())));
    offered.Types.push_back(std::move(type));
  }
  return offered;
}

// The format of the chosen name's extension, else the chosen type's, else
// CSV, as errfile takes the extension, else CSV.
const Format* ChosenFormat(const FileChooser::TypedChoice& chosen, const Offered& offered) {
  if (const Format* byName = FormatForPath(chosen.Path)) return byName;
  if (chosen.Type && *chosen.Type < offered.Formats.size()) return offered.Formats[*chosen.Type];
  return FindFormat("csv");
}

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The dialog an import shows while it reads or writes many records: modal
// to every window, which are drawn meanwhile, with Cancel.
class ImportProgress {
 public:
  explicit ImportProgress(QWidget* owner) : owner_(owner) {}

  // A stage of total steps, shown under label.
  void Stage(const QString& label, std::uint64_t total) {
    label_ = label;
    total_ = std::max<std::uint64_t>(total, 1);
    if (dialog_) {
      dialog_->setLabelText(label_);
      dialog_->setValue(0);
    }
  }
  // Reached step of the stage; shows the dialog first when show. False once
  // the user has cancelled.
  bool Update(std::uint64_t step, bool show) {
    if (!dialog_ && show) {
      dialog_ =
          std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, Scale, owner_);
      dialog_->setWindowTitle(QStringLiteral("Import"));
      // Nothing else may run meanwhile, in this window or another.
      dialog_->setWindowModality(Qt::ApplicationModal);
      dialog_->setAutoReset(false);
      dialog_->setAutoClose(false);
      dialog_->setMinimumDuration(0);
      dialog_->show();
    }
    if (!dialog_) return true;
    if (show && !dialog_->isVisible()) dialog_->show();
    // A modal dialog's new value lets the windows draw and Cancel be pressed.
    dialog_->setValue(static_cast<int>(std::min<std::uint64_t>(step, total_) * Scale / total_));
    return !dialog_->wasCanceled();
  }
  void Hide() {
    if (dialog_) dialog_->hide();
  }

 private:
  static constexpr int Scale = 1000;
  QWidget* owner_;
  QString label_;
  std::uint64_t total_ = 1;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

bool EditorWindow::OpenOwnFile(ErrorFile& own, bool readOnly) {
  if (own.Open(readOnly)) return true;
  // Replaced since it was opened here; a failed call has been reported.
  if (const std::optional<std::string>& refusal = own.LayoutRefusal()) ShowInformation(*refusal);
  return false;
}

void EditorWindow::ExportCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  const Offered offered = FormatsThat(true);
  const QString proposed = QFileInfo(QString::fromStdString(fileNameBuffer_)).completeBaseName() +
                           u'.' + offered.Types.front().Extensions.value(0);
  const std::optional<FileChooser::TypedChoice> chosen = chooser_->ChooseTyped(
      this, QStringLiteral("Export"), proposed, offered.Types, FileChooser::Purpose::Export);
  if (!chosen) return;
  const std::string& path = chosen->Path;
  const Format* format = ChosenFormat(*chosen, offered);
  if (!format->CanWrite()) {
    ShowInformation("Records cannot be exported as " + std::string(format->Description) + ".");
    return;
  }
  std::vector<std::string> notes;
  const WriterSettings settings{
      .BaseName = BaseName(path),
      .Note = [&notes](const std::string& note) { notes.push_back(note); }};
  if (const std::optional<std::string> problem = SettingsProblem(*format, settings)) {
    ShowInformation(Sentence(*problem));
    return;
  }
  // A format of two files writes its second beside the first.
  std::string companion;
  if (format->WritesTwoFiles()) {
    companion = CompanionPath(path, format->CompanionExtension);
    if (companion == path || SameFile(companion, path)) {
      ShowInformation(path + " would be both the export and its " +
                      std::string(format->CompanionExtension) + " file; name it " +
                      CompanionPath(path, format->Extensions.front()) + ".");
      return;
    }
  }
  for (const std::string& output : {path, companion}) {
    if (output.empty() || !ErrorFile::IsTheFileOrBesideIt(output, fileNameBuffer_)) continue;
    ShowInformation("The export would write over the file being exported (" + fileNameBuffer_ +
                    ") or what is kept beside it; nothing was written.");
    return;
  }

  BusyCursor busy;
  // A file of its own: the form's file keeps its place for the record shown.
  ErrorFile file(fileNameBuffer_, *scanHandler_);
  if (!OpenOwnFile(file, true)) return;
  std::string failure;
  const auto report = [&failure](const std::string& line) {
    if (failure.empty()) failure = line;
  };
  ExportOutput out(path, report, false);
  std::unique_ptr<ExportOutput> header;
  if (!companion.empty()) header = std::make_unique<ExportOutput>(companion, report, false);
  if (!out.Open() || (header && !header->Open())) {
    ShowInformation(Sentence(failure));
    return;
  }
  const ReadSnapshot snapshot(file);
  if (!snapshot.Begun()) return;
  RecordStream records(file);
  const std::vector<std::string> refused =
      WriteExport(*format, settings, records.Source(), out, header.get());
  // An export left unfinished is removed; a file of that name stays as it was.
  if (out.Failed() || (header && header->Failed())) {
    ShowInformation(Sentence(failure));
    return;
  }
  if (!records.Succeeded()) return;
  if (!refused.empty()) {
    ShowInformation(Listing(
        "Nothing was exported: " + std::string(format->Description) + " cannot hold every record.",
        refused));
    return;
  }
  // Each is complete on the disk before it takes the old one's place.
  if ((header && !header->Finish()) || !out.Finish()) {
    ShowInformation(Sentence(failure));
    return;
  }
  if (!notes.empty()) ShowInformation(Listing("The export is written; what had to change:", notes));
}

void EditorWindow::ShowImportProblems(const std::string& input,
                                      std::vector<InputProblem> problems) {
  std::stable_sort(problems.begin(), problems.end(),
                   [](const InputProblem& a, const InputProblem& b) { return a.Line < b.Line; });
  std::vector<FindingsWindow::Finding> lines;
  lines.reserve(problems.size());
  for (const InputProblem& problem : problems)
    lines.push_back({problem.Line != 0 ? QString::number(problem.Line) : QString(), std::nullopt,
                     QString::fromStdString(problem.What)});
  if (!importProblems_)
    importProblems_ = std::make_unique<FindingsWindow>(this, QStringLiteral("Import Problems"),
                                                       QStringLiteral("Line"));
  const QString count = problems.size() == 1 ? QStringLiteral("1 problem")
                                             : QStringLiteral("%1 problems").arg(problems.size());
  importProblems_->ShowFindings(
      QStringLiteral("Nothing was imported from %1: %2.").arg(QString::fromStdString(input), count),
      lines);
}

void EditorWindow::ImportCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  if (!ErrorFile::MayWrite(fileNameBuffer_)) {
    ShowInformation("The file is read-only: its records can be viewed, but not saved.");
    return;
  }
  const Offered offered = FormatsThat(false);
  const std::optional<FileChooser::TypedChoice> chosen = chooser_->ChooseTyped(
      this, QStringLiteral("Import"), QString(), offered.Types, FileChooser::Purpose::Import);
  if (!chosen) return;
  const std::string input = BaseName(chosen->Path);
  const Format* format = ChosenFormat(*chosen, offered);
  if (!format->CanRead()) {
    ShowInformation("Records cannot be imported from " + std::string(format->Description) + ": " +
                    input + ".");
    return;
  }

  // A file only: a pipe would wait for a writer and a device never end.
  const int fd = open(chosen->Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::string why = fd < 0 ? std::strerror(errno) : "not a regular file";
    if (fd >= 0) ::close(fd);
    ShowInformation("Cannot read " + input + ": " + why + ".");
    return;
  }
  const std::unique_ptr<std::FILE, FileCloser> in(fdopen(fd, "rb"));
  if (!in) {
    ::close(fd);
    ShowInformation("Cannot read " + input + ": " + std::strerror(errno) + ".");
    return;
  }

  ImportProgress progress(this);
  // What the reader tells, e.g. the entries left untranslated, is told once
  // the records are in.
  std::vector<std::string> notes;
  bool cancelled = false;
  const InputSource* reading = nullptr;
  CheckedRows rows([&](std::size_t count) {
    if (cancelled || count % ProgressEvery != 0) return;
    if (!progress.Update(reading->BytesRead(), count >= ProgressFrom)) {
      cancelled = true;
      // The reader meets the end of its input and stops.
      std::fseek(in.get(), 0, SEEK_END);
    }
  });
  {
    BusyCursor busy;
    progress.Stage(QStringLiteral("Reading %1...").arg(QString::fromStdString(input)),
                   static_cast<std::uint64_t>(info.st_size));
    InputSource source(in.get());
    reading = &source;
    format->Read(source, rows,
                 {nullptr, {}, [&notes](const std::string& note) { notes.push_back(note); }});
    progress.Hide();
    if (cancelled) return;
    if (source.Failed()) {
      ShowInformation("Cannot read " + input + ": " + std::strerror(source.Error()) + ".");
      return;
    }
  }
  if (!rows.problems.empty()) {
    ShowImportProblems(input, std::move(rows.problems));
    return;
  }
  if (rows.entries.empty()) {
    ShowInformation(input + " holds no records to import.");
    return;
  }

  // A file of its own: the form's file keeps its place for the record shown.
  ErrorFile target(fileNameBuffer_, *scanHandler_);
  if (!OpenOwnFile(target, false)) return;
  std::set<std::int16_t> stored;
  if (!target.BeginReadTransaction()) return;
  const bool numbersRead = target.Numbers(stored);
  target.EndTransaction();
  if (!numbersRead) return;
  std::vector<bool> exists(rows.entries.size());
  std::size_t replaced = 0;
  for (std::size_t i = 0; i < rows.entries.size(); ++i) {
    exists[i] = stored.count(rows.entries[i].number) != 0;
    if (exists[i]) ++replaced;
  }
  const std::size_t total = rows.entries.size();
  const std::string question = "Import " + std::to_string(total) +
                               " records: " + std::to_string(total - replaced) + " new, " +
                               std::to_string(replaced) + " replace records of the same number?";
  if (platform::MessageBox(this, question, "Import Records",
                           platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;

  {
    BusyCursor busy;
    progress.Stage(QStringLiteral("Importing %1 records...").arg(total), total);
    if (!target.BeginTransaction()) return;
    for (std::size_t i = 0; i < total; ++i) {
      if (i % ProgressEvery == 0 && !progress.Update(i, total > ProgressFrom)) {
        target.AbortTransaction();
        return;
      }
      const ErrorRecord record = rows.Record(rows.entries[i]);
      const bool written =
          exists[i] ? target.Read(record.Number) && target.Update(record) : target.Insert(record);
      if (!written) {
        // Reported by then; nothing of the import stays.
        target.AbortTransaction();
        return;
      }
    }
    // A failed end has given the transaction up already.
    const bool committed = target.EndTransaction();
    progress.Hide();
    if (!committed) return;
  }

  // What an earlier attempt refused is done with.
  if (importProblems_) importProblems_->close();
  RefreshList();
  // A record the import replaced is shown as it is now, unless it was edited.
  const std::optional<std::int16_t> shown = ShownRecordOfTheFile();
  if (shown && !IsModified() &&
      std::any_of(rows.entries.begin(), rows.entries.end(),
                  [&](const CheckedRows::Entry& entry) { return entry.number == *shown; }))
    LoadNumber(*shown);
  if (!notes.empty()) ShowInformation(Listing("The records are imported; note:", notes));
}
