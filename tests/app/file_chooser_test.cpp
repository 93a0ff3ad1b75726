// The file chooser as the user meets it: Qt's own dialog, driven through
// its name field and its list.
#include "app/file_chooser.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/fake_platform.h"
#include "tests/support/temp_dir.h"

namespace {

using Purpose = FileChooser::Purpose;

// Null when the dialog has no child of that object name. Driving and TypeName check for it before
// they use the field.
QLineEdit* NameField(QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Replaces what the field holds and presses Return, which either ends the dialog or leaves it open
// with the name not taken. A failed ASSERT leaves just this helper, so the dialog then stays up
// until Driving's guard rejects it.
void TypeName(QFileDialog& dialog, const QString& name) {
  QLineEdit* field = NameField(dialog);
  ASSERT_NE(field, nullptr);
  // The field opens with the initial text in it. Selected, it gives way to the first key;
  // otherwise the typed name would run together with "BTRIEVE.ERR".
  field->selectAll();
  QTest::keyClicks(field, name);
  // Return would first take the completion the field offers.
  if (field->completer() != nullptr && field->completer()->popup()->isVisible())
    field->completer()->popup()->hide();
  QTest::keyClick(field, Qt::Key_Return);
}

// The names the dialog lists, once its list has settled on them.
QStringList Listed(QFileDialog& dialog, const QStringList& awaited) {
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  QStringList names;
  // The list fills while events are processed, so each poll reads it afresh. Names beyond the
  // awaited ones don't prolong the wait; callers compare the returned list as a whole to catch
  // those.
  const auto read = [&] {
    names.clear();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
      names.append(view->model()->index(row, 0, root).data().toString());
    // Sorting makes the result independent of the view's own order. It goes by character code:
    // "B.ERR" comes before "a.err".
    names.sort();
    return std::all_of(awaited.begin(), awaited.end(),
                       [&](const QString& name) { return names.contains(name); });
  };
  if (view != nullptr) {
    EXPECT_TRUE(QTest::qWaitFor(read, 5000)) << names.join(u',').toStdString();
  }
  return names;
}

// Gives a test its own directory as the current one and an owner window for the dialog. The
// destructor's body runs before the members are destroyed, so the process has left dir_ by the
// time dir_ goes.
class DialogChooser : public ::testing::Test {
 protected:
  DialogChooser() : previous_(QDir::currentPath()) {
    QDir::setCurrent(QString::fromStdString(dir_.Path().string()));
    owner_.show();
  }
  ~DialogChooser() override { QDir::setCurrent(previous_); }

  // The unnamed stream is closed at the end of the statement, so the one-byte file is complete
  // before a dialog lists it.
  void Touch(const std::string& name) { std::ofstream(dir_.File(name)) << "x"; }
  // The weak form accepts a last part that does not exist, as these tests mostly name files that
  // the chooser returns but nobody creates.
  std::string InDir(const std::string& name) const {
    return std::filesystem::weakly_canonical(dir_.Path() / name).string();
  }

  // Runs choose; drive acts on the dialog once it shows and must end it.
  template <typename Choose>
  auto Driving(std::function<void(QFileDialog&)> drive, Choose choose) {
    // choose blocks in the dialog's modal loop, so the work on the dialog has to come from a timer
    // that fires inside that loop. What the dialog showed at first is kept in the seen members for
    // the test to check afterwards.
    QTimer poll;
    bool driven = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (driven || dialog == nullptr || !dialog->isVisible()) return;
      // Set, and the timer stopped, before drive runs: Listed processes events while it waits, and
      // another tick must not start drive a second time.
      driven = true;
      poll.stop();
      // Read before drive, which overwrites the name and may end the dialog.
      seenCaption_ = dialog->windowTitle();
      seenName_ = NameField(*dialog) != nullptr ? NameField(*dialog)->text() : QString();
      seenNative_ = !dialog->testOption(QFileDialog::DontUseNativeDialog);
      drive(*dialog);
    });
    poll.start(10);
    // A dialog that drive failed to end must not hang the test.
    QTimer guard;
    guard.setSingleShot(true);
    // Rejecting the dialog lets choose return, so a stuck test fails after 15 seconds. The guard
    // is local and goes with this call, so it can't hit the dialog of a later one.
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "the dialog was still open";
        dialog->reject();
      }
    });
    guard.start(15000);
    const auto chosen = choose();
    EXPECT_TRUE(driven) << "the dialog never showed";
    return chosen;
  }

  std::optional<std::string> Run(const char* caption, const char* initial, Purpose purpose,
                                 std::function<void(QFileDialog&)> drive) {
    // Capturing by reference is sound here because Driving calls choose before it returns.
    return Driving(
        drive, [&] { return MakeDialogFileChooser()->Choose(&owner_, caption, initial, purpose); });
  }
  std::optional<FileChooser::TypedChoice> RunTyped(const char* caption, const char* initial,
                                                   const std::vector<FileChooser::FileType>& types,
                                                   Purpose purpose,
                                                   std::function<void(QFileDialog&)> drive) {
    return Driving(drive, [&] {
      return MakeDialogFileChooser()->ChooseTyped(&owner_, caption, initial, types, purpose);
    });
  }

  testsupport::TempDir dir_;
  QString previous_;
  QWidget owner_;
  QString seenCaption_;
  QString seenName_;
  // Starts as true so that the check for Qt's own dialog fails if no dialog was looked at.
  bool seenNative_ = true;
};

TEST_F(DialogChooser, StartsFromTheInitialTextAndReturnsAFullPath) {
  const auto chosen = Run("File New", "BTRIEVE.ERR", Purpose::New,
                          [](QFileDialog& dialog) { TypeName(dialog, NameField(dialog)->text()); });
  EXPECT_EQ(seenCaption_, "File New");
  EXPECT_EQ(seenName_, "BTRIEVE.ERR");
  EXPECT_FALSE(seenNative_);
  EXPECT_EQ(chosen, InDir("BTRIEVE.ERR"));
}

// A name without an extension gets ".ERR", as "mine" becomes "mine.ERR"; one that has an extension
// keeps it in the letter case typed. Whether the file exists makes no difference to the answer.
TEST_F(DialogChooser, NamesAsTyped) {
  Touch("exists.err");
  const struct {
    Purpose purpose;
    const char* typed;
    const char* chosen;
  } rows[] = {
      {Purpose::New, "mine", "mine.ERR"},
      {Purpose::New, "Mixed.Err", "Mixed.Err"},
      {Purpose::New, "CaSe", "CaSe.ERR"},
      // An existing name is not questioned: the create call refuses it.
      {Purpose::New, "exists.err", "exists.err"},
      // Nor is a missing one: the open call tells.
      {Purpose::Open, "gone", "gone.ERR"},
      {Purpose::Open, "exists.err", "exists.err"},
  };
  for (const auto& row : rows) {
    const auto chosen =
        Run(row.purpose == Purpose::New ? "File New" : "File Open",
            row.purpose == Purpose::New ? "BTRIEVE.ERR" : "*.ERR", row.purpose,
            [&](QFileDialog& dialog) { TypeName(dialog, QString::fromLatin1(row.typed)); });
    // An empty optional equals no string, so a dialog that ended without a choice fails its row
    // too.
    EXPECT_EQ(chosen, InDir(row.chosen)) << row.typed;
  }
}

TEST_F(DialogChooser, ListsErrorFilesInAnyLetterCase) {
  for (const char* name : {"a.err", "B.ERR", "c.Err", "d.txt"})
    Touch(name);
  std::filesystem::create_directory(dir_.Path() / "sub");
  QStringList listed;
  const auto chosen = Run("File Open", "*.ERR", Purpose::Open, [&](QFileDialog& dialog) {
    // The folder is awaited along with the files: the pattern filters files but must leave folders
    // to walk into. "d.txt" is there to be missed.
    listed = Listed(dialog, {"a.err", "B.ERR", "c.Err", "sub"});
    dialog.reject();
  });
  EXPECT_EQ(seenCaption_, "File Open");
  EXPECT_EQ(seenName_, "*.ERR");
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(listed, (QStringList{"B.ERR", "a.err", "c.Err", "sub"}));
}

TEST_F(DialogChooser, APatternListsAndNamesNoFile) {
  Touch("d.txt");
  Touch("e.ERR");
  QStringList listed;
  bool stayedOpen = false;
  const auto chosen = Run("File Open", "*.ERR", Purpose::Open, [&](QFileDialog& dialog) {
    // A pattern followed by Return must change the list and not be answered as a file name.
    // "e.ERR" matched the first pattern and has to disappear.
    TypeName(dialog, "*.txt");
    // Noted right after the first Return, since the second one ends the dialog.
    stayedOpen = dialog.isVisible();
    listed = Listed(dialog, {"d.txt"});
    TypeName(dialog, "d.txt");
  });
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(listed, QStringList{"d.txt"});
  EXPECT_EQ(chosen, InDir("d.txt"));
}

// A file some folders below a home is chosen; only a path longer than the
// record manager takes is refused, and the dialog stays for another.
TEST_F(DialogChooser, OnlyAPathLongerThanTheRecordManagerTakesIsRefused) {
  testsupport::FakePlatform platform;
  // Three folders of 40 characters add 123 with their separators, and "/x.ERR" adds 6 more: long,
  // yet short enough beside the temporary directory's own path.
  const std::filesystem::path deep =
      dir_.Path() / std::string(40, 'a') / std::string(40, 'b') / std::string(40, 'c');
  std::filesystem::create_directories(deep);
  const auto accepted = Run("File New", "BTRIEVE.ERR", Purpose::New, [&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(deep.string()));
    TypeName(dialog, "x");
  });
  EXPECT_EQ(accepted, (deep / "x.ERR").string());
  EXPECT_TRUE(platform.Boxes().empty());

  // Another 202 characters bring the part below the temporary directory to 331 with the file name,
  // past the limit of 254 wherever that directory lies.
  const std::filesystem::path deeper = deep / std::string(100, 'd') / std::string(100, 'e');
  std::filesystem::create_directories(deeper);
  ASSERT_GT((deeper / "x.ERR").string().size(), FileChooser::MaxPathLength);
  // Queued before the dialog runs, because the refusal's box comes up inside the Return that
  // TypeName presses.
  platform.Answer(platform::IDOK);
  bool stayedOpen = false;
  const auto chosen = Run("File New", "BTRIEVE.ERR", Purpose::New, [&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(deeper.string()));
    TypeName(dialog, "x");
    stayedOpen = dialog.isVisible();
    dialog.reject();
  });
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(chosen, std::nullopt);
  ASSERT_EQ(platform.Boxes().size(), 1u);
  EXPECT_EQ(platform.Boxes()[0].caption, "Information");
  EXPECT_NE(platform.Boxes()[0].text.find("at most 254 characters"), std::string::npos);
  EXPECT_EQ(platform.Boxes()[0].style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

TEST_F(DialogChooser, CancelChoosesNothing) {
  const auto chosen =
      Run("File New", "BTRIEVE.ERR", Purpose::New, [](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(chosen, std::nullopt);
}

// Export and Import list the types they are given, Import all files too;
// the type chosen is answered, and its extension added to a bare name.
TEST_F(DialogChooser, TypesAreOfferedAndTheChosenOnesExtensionAdded) {
  // The answered Type is an index into this list: 0 for csv, 1 for json.
  const std::vector<FileChooser::FileType> types = {
      {QStringLiteral("CSV (number,name,text)"), {QStringLiteral("csv")}},
      {QStringLiteral("JSON (an array of objects)"), {QStringLiteral("json")}},
  };
  // A type's label is followed by its extension as a pattern, so "csv" appears as "(*.csv)" behind
  // the label's own parentheses.
  const QStringList filters = {QStringLiteral("CSV (number,name,text) (*.csv)"),
                               QStringLiteral("JSON (an array of objects) (*.json)")};
  QStringList offered;
  const auto exported =
      RunTyped("Export", "BTRIEVE.csv", types, Purpose::Export, [&](QFileDialog& dialog) {
        offered = dialog.nameFilters();
        auto* typeList = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(typeList, nullptr);
        // As a pick from the list: the choice, then its activation.
        typeList->setCurrentIndex(1);
        // Setting the index from code does not send activated, which Qt keeps for a choice by the
        // user, so the test sends it itself.
        emit typeList->activated(1);
        TypeName(dialog, "out");
      });
  EXPECT_EQ(seenCaption_, "Export");
  EXPECT_EQ(seenName_, "BTRIEVE.csv");
  EXPECT_EQ(offered, filters);
  ASSERT_TRUE(exported);
  // The initial name ended in ".csv", but the bare "out" takes its extension from the type picked
  // afterwards.
  EXPECT_EQ(exported->Path, InDir("out.json"));
  EXPECT_EQ(exported->Type, 1u);

  Touch("in.csv");
  Touch("other.txt");
  QStringList listed;
  const auto imported = RunTyped("Import", "", types, Purpose::Import, [&](QFileDialog& dialog) {
    offered = dialog.nameFilters();
    listed = Listed(dialog, {"in.csv"});
    TypeName(dialog, "in.csv");
  });
  EXPECT_EQ(offered, filters + QStringList{QStringLiteral("All files (*)")});
  // "other.txt" would be listed under "All files", so its absence shows that the first type is the
  // one in force at the start.
  EXPECT_EQ(listed, QStringList{"in.csv"}) << "the first type's files";
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->Path, InDir("in.csv"));
  EXPECT_EQ(imported->Type, 0u);
}

}  // namespace
