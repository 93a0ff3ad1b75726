/*
 * Asks the user for a file through Qt's own dialog and hands back its path as cleaned, locally
 * encoded bytes, or nothing when the dialog is cancelled. DialogFileChooser sets up an
 * ErrorFileDialog for each question; the dialog's accept then deals with suffixes, typed patterns
 * and overlong paths before Qt's acceptance runs. Choose is for files whose path must fit the
 * record manager, ChooseTyped for files of several types, where it also reports which type was
 * picked.
 */
#include "app/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <functional>

#include "platform/platform.h"

namespace {

// Icons and types from the name alone. The default provider may read a
// file to guess its type, and any close of a file that the engine holds
// open in this process would drop the engine's locks on it.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    return QFileIconProvider::icon(info.isDir() ? Folder : File);
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Folder");
    // Only the last suffix counts: a.tar.gz is shown as GZ File.
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
  }
};

bool IsPattern(const QString& name) {
  return name.contains(u'*') || name.contains(u'?');
}

class ErrorFileDialog : public QFileDialog {
 public:
  // pathForRecordManager: the path must be one the record manager takes.
  // suffixFor: the extension a name without one gets, by the type chosen.
  ErrorFileDialog(QWidget* owner, const QString& caption, bool pathForRecordManager = true,
                  std::function<QString(const QString& filter)> suffixFor = {})
      : QFileDialog(owner, caption),
        pathForRecordManager_(pathForRecordManager),
        suffixFor_(std::move(suffixFor)) {
    // Qt's own dialog is needed: a native one would use neither the icon provider nor the
    // fileNameEdit child that accept looks up.
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(&icons_);
  }

  void accept() override {
    // Set before selectedFiles is read, which adds the default suffix to a name without one; the
    // length check below then sees the full path.
    if (suffixFor_) setDefaultSuffix(suffixFor_(selectedNameFilter()));
    const QLineEdit* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = nameField != nullptr ? nameField->text().trimmed() : QString();
    if (IsPattern(typed)) {
      // A pattern lists the names that match it; it names no file.
      const QFileInfo pattern(directory(), typed);
      setDirectory(pattern.absolutePath());
      setNameFilter(pattern.fileName());
      return;
    }
    const QStringList files = selectedFiles();
    // A folder is left to the base accept, which enters it. The path is cleaned and encoded just
    // as Choose returns it, so the length tested is the length handed on; a refusal keeps the
    // dialog open for another name.
    if (pathForRecordManager_ && files.size() == 1 && !QFileInfo(files.first()).isDir() &&
        !ErrorFile::PathFits(QFile::encodeName(QDir::cleanPath(files.first())).toStdString())) {
      platform::MessageBox(this,
                           "The path of the file is too long: it may have at most " +
                               std::to_string(FileChooser::MaxPathLength) +
                               " characters. Choose a shorter name or another folder.",
                           "Information", platform::MB_OK | platform::MB_ICONEXCLAMATION);
      return;
    }
    QFileDialog::accept();
  }

 private:
  NameOnlyIconProvider icons_;
  bool pathForRecordManager_;
  std::function<QString(const QString& filter)> suffixFor_;
};

QString NameFilter(const FileChooser::FileType& type) {
  QStringList patterns;
  // For a description Text with txt and csv this gives Text (*.txt *.csv). ChooseTyped finds the
  // type again by comparing this whole string.
  for (const QString& extension : type.Extensions)
    patterns.append(QStringLiteral("*.") + extension);
  return type.Description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

class DialogFileChooser : public FileChooser {
 public:
  std::optional<std::string> Choose(QWidget* owner, const QString& caption,
                                    const QString& initialText, Purpose purpose) override {
    const QFileInfo initial(QDir::current(), initialText);
    ErrorFileDialog dialog(owner, caption);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (purpose == Purpose::New) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      // An existing name must reach the create call, which refuses it.
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }
    const QString suffix = initial.suffix();
    // The suffix of initialText does double work: with *.dat, names are filtered by *.dat and a
    // name typed without an extension gets .dat.
    if (!suffix.isEmpty()) {
      dialog.setDefaultSuffix(suffix);
      dialog.setNameFilter(QStringLiteral("*.") + suffix);
    }
    // Not the last folder the toolkit remembers: names are relative to here.
    dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.size() != 1) return std::nullopt;
    return QFile::encodeName(QDir::cleanPath(files.first())).toStdString();
  }

  std::optional<TypedChoice> ChooseTyped(QWidget* owner, const QString& caption,
                                         const QString& initialText,
                                         const std::vector<FileType>& types,
                                         Purpose purpose) override {
    QStringList filters;
    // A filter's index is its type's index; All files comes last so that it shifts none of them.
    for (const FileType& type : types)
      filters.append(NameFilter(type));
    if (purpose == Purpose::Import) filters.append(QStringLiteral("All files (*)"));
    // A name typed without an extension gets the chosen type's.
    const auto suffixFor = [&types, &filters](const QString& filter) {
      const qsizetype index = filters.indexOf(filter);
      // With two types, All files has index 2 and gets no suffix. A typed pattern replaces the
      // filters, so the lookup may give -1, which gets none either.
      if (index < 0 || index >= static_cast<qsizetype>(types.size())) return QString();
      return types[static_cast<std::size_t>(index)].Extensions.value(0);
    };
    ErrorFileDialog dialog(owner, caption, false, suffixFor);
    if (purpose == Purpose::Import) {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
    }
    dialog.setNameFilters(filters);
    dialog.setDirectory(QDir::currentPath());
    if (!initialText.isEmpty()) dialog.selectFile(initialText);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.size() != 1) return std::nullopt;
    TypedChoice chosen{QFile::encodeName(QDir::cleanPath(files.first())).toStdString(), {}};
    const qsizetype type = filters.indexOf(dialog.selectedNameFilter());
    // Type stays empty under All files or a typed pattern; the caller must then do without a
    // chosen type.
    if (type >= 0 && type < static_cast<qsizetype>(types.size()))
      chosen.Type = static_cast<std::size_t>(type);
    return chosen;
  }
};

}  // namespace

std::optional<FileChooser::TypedChoice> FileChooser::ChooseTyped(
    QWidget* owner, const QString& caption, const QString& initialText,
    const std::vector<FileType>& /*types*/, Purpose purpose) {
  // The default for a chooser that knows no types: it asks as Choose does and leaves Type empty.
  std::optional<std::string> path = Choose(owner, caption, initialText, purpose);
  if (!path) return std::nullopt;
  return TypedChoice{std::move(*path), std::nullopt};
}

std::unique_ptr<FileChooser> MakeDialogFileChooser() {
  return std::make_unique<DialogFileChooser>();
}
