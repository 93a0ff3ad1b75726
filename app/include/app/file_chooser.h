// FileChooser: how the file commands ask the user for the path of an
// error-message file. The window holds one; tests install a scripted one.
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "errorfile/error_file.h"

class QWidget;

class FileChooser {
 public:
  // The longest path the record manager takes; a longer one is taken below
  // the working folder, where it lies there and fits.
  static constexpr std::size_t MaxPathLength = ErrorFile::MaxPathLength;

  enum class Purpose {
    New,   // the file need not exist, and an existing one is not questioned
    Open,  // the file need not exist either: opening tells
  };

  FileChooser() = default;
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;
  virtual ~FileChooser() = default;

  // Asks modally over owner, starting from initialText (a name or a pattern
  // relative to the current directory, whose extension is added to a name
  // chosen without one). Returns the full path, letter case as chosen, in
  // the file system's bytes and always one that RecordFile can take
  // (RecordFile::PathForRecordManager); none when the user cancelled.
  virtual std::optional<std::string> Choose(QWidget* owner, const QString& caption,
                                            const QString& initialText, Purpose purpose) = 0;
};

// Qt's own file dialog (never the desktop's native one).
std::unique_ptr<FileChooser> MakeDialogFileChooser();
