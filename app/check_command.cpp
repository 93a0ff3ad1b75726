// Records > Check...: the checks of the open file (errfile check's and
// errfile lint's) in a window of their own, each finding on a line with its
// record's number; Enter or a double click loads that record, after the
// save question.
#include <QApplication>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/editor_window.h"
#include "app/findings_window.h"
#include "errorfile/catalogue_lint.h"
#include "errorfile/error_file.h"
#include "errorfile/file_check.h"
#include "errorfile/record_stream.h"
#include "errorfile/visible_text.h"

namespace {

using Found = std::function<bool(const CheckFinding&)>;

// The catalogue's lint (errorfile/catalogue_lint.h) as findings of the
// check: each on the first record it names, with every one it names.
CheckSummary LintErrorFile(ErrorFile& file, const Found& found) {
  CheckSummary summary;
  CatalogueLint lint;
  {
    const ReadSnapshot snapshot(file);
    if (!snapshot.Begun()) return summary;
    RecordStream records(file);
    while (const std::optional<Message> record = records.Next()) {
      lint.Add(*record);
      ++summary.Records;
    }
    // A failed read has been reported; what was read is linted all the same.
  }
  for (const LintFinding& finding : lint.Findings()) {
    std::string where;
    for (const std::int16_t number : finding.Numbers)
      where += (where.empty() ? "" : ", ") + std::to_string(number);
    ++summary.Findings;
    if (!found({where, finding.Numbers.front(), finding.What})) break;
  }
  return summary;
}

// The checks, run in this order over the one file: the storage check walks
// every record for the layout and the record rules and then the storage's
// own pages and indexes; the lint reads what the records say. Another check
// is one more row.
struct Check {
  CheckSummary (*Run)(ErrorFile& file, const Found& found);
};

constexpr Check Checks[] = {
    {CheckErrorFile},
    {LintErrorFile},
};

QString Counted(std::size_t count, const char* one, const char* many) {
  return QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

}  // namespace

void EditorWindow::CheckCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  std::vector<FindingsWindow::Finding> findings;
  CheckSummary summary;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A file of its own: the form's file keeps its place for the record shown.
    ErrorFile checked(fileNameBuffer_, *scanHandler_);
    const bool opened = OpenOwnFile(checked, true);
    for (const Check& check : Checks) {
      if (!opened) break;
      const CheckSummary part = check.Run(checked, [&findings](const CheckFinding& finding) {
        findings.push_back({QString::fromStdString(Visible(finding.Where)), finding.Number,
                            QString::fromStdString(finding.What)});
        return true;
      });
      summary.Records = std::max(summary.Records, part.Records);
      summary.Findings += part.Findings;
    }
    QApplication::restoreOverrideCursor();
    if (!opened) return;
  }
  if (!checkWindow_) {
    checkWindow_ =
        std::make_unique<FindingsWindow>(this, QStringLiteral("Check"), QStringLiteral("Record"));
    connect(checkWindow_.get(), &FindingsWindow::LoadRequested, this,
            [this](std::int16_t number) { LoadFromList(number); });
  }
  checkWindow_->ShowFindings(Counted(summary.Records, "record", "records") + QStringLiteral(", ") +
                                 Counted(summary.Findings, "problem", "problems"),
                             findings);
}
