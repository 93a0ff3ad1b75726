// FileChooser: how the commands ask the user for the path of a file: an
// error-message file for New and Open, a file of records in one of the
// formats for Export and Import. The window holds one; tests install a
// scripted one.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errorfile/error_file.h"

class QWidget;

class FileChooser {
 public:
  // The longest path the record manager takes; a longer one is taken below
  // the working folder, where it lies there and fits.
  static constexpr std::size_t MaxPathLength = ErrorFile::MaxPathLength;

  enum class Purpose {
    New,     // the file need not exist, and an existing one is not questioned
    Open,    // the file need not exist either: opening tells
    Export,  // records are written there: an existing file is asked about
    Import,  // records are read from there: the file must exist
  };

  // A kind of file the dialog offers.
  struct FileType {
    QString Description;     // "CSV (number,name,text)"
    QStringList Extensions;  // without the dot, the first one proposed
  };
  struct TypedChoice {
    std::string Path;
    // The index into the types of the one chosen; none when the user chose
    // none of them (all files).
    std::optional<std::size_t> Type;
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

  // Asks modally over owner for a file of one of types, listed in their
  // order, starting from initialText (a name relative to the current
  // directory); the chosen type's first extension is added to a name chosen
  // without one. The path is any length. Import offers all files as well.
  // None when the user cancelled. This default offers no types: it answers
  // Choose's path and no type.
  virtual std::optional<TypedChoice> ChooseTyped(QWidget* owner, const QString& caption,
                                                 const QString& initialText,
                                                 const std::vector<FileType>& types,
                                                 Purpose purpose);
};

// Qt's own file dialog (never the desktop's native one).
std::unique_ptr<FileChooser> MakeDialogFileChooser();
