// EditorReporter: the editor's error report, the "BTRIEVE IO ERROR" box with
// Abort, Retry and Ignore, owned by the main window.
#pragma once

#include "status/error_reporter.h"

class QWidget;

class EditorReporter : public ErrorReporter {
 public:
  // owner is the main window the box is modal to; not owned.
  explicit EditorReporter(QWidget* owner) : owner_(owner) {}

  ReportDecision ShowError(std::int16_t status, const TextString& statusText,
                           std::uint8_t operation, const TextString& operationText,
                           const FileNameString& fileName) override;

  static constexpr const char* Caption = "BTRIEVE IO ERROR";

 private:
  QWidget* owner_;
};
