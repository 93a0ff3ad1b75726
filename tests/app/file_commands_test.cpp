// New, Open and Close through every state of the window's file slot, on
// real files with the real record manager.
#include <sys/stat.h>

#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/form_ids.h"
#include "app/tab_edit.h"
#include "recfile/allocation.h"
#include "recfile/record_file.h"
#include "recfile/record_manager.h"
#include "recman/btrcall.h"
#include "tests/app/file_records.h"
#include "tests/app/window_fixture.h"
#include "tests/support/effective_user.h"
#include "tests/support/engine_file.h"

namespace {

using apptest::WindowTest;
using Purpose = FileChooser::Purpose;

constexpr unsigned InformationStyle = platform::MB_OK | platform::MB_ICONEXCLAMATION;
constexpr unsigned ReportStyle = platform::MB_ABORTRETRYIGNORE | platform::MB_ICONQUESTION;

// Reads in binary so that two results can be compared byte for byte. A file that can't be opened
// gives an empty string, the same as an empty file.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Drives the window's own menu items and checks the three states of its file slot: no file object,
// an object whose open or create failed, and an open file. Answers for the chooser and for message
// boxes are queued before the command that asks for them.
class FileCommands : public WindowTest {
 protected:
  // The path is what the chooser will answer; nullopt plays the user's Cancel.
  void New(const std::optional<std::string>& path) {
    chooser_->Answer(path);
    Window().MenuItem(MenuId::FileNew)->trigger();
  }
  void Open(const std::optional<std::string>& path) {
    chooser_->Answer(path);
    Window().MenuItem(MenuId::FileOpen)->trigger();
  }
  void Close() { Window().MenuItem(MenuId::FileClose)->trigger(); }

  void ExpectBox(std::size_t index, const std::string& text, const std::string& caption,
                 unsigned style) {
    // Keeps a missing box from being read past the end of the list. It leaves just this helper, so
    // tests that depend on the count assert it themselves.
    ASSERT_LT(index, platform_.Boxes().size());
    const testsupport::BoxCall& box = platform_.Boxes()[index];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.style, style);
    EXPECT_EQ(box.owner, &Window());
  }

  void ExpectNoFile() {
    EXPECT_FALSE(Window().FileOpen());
    EXPECT_EQ(Window().File(), nullptr);
  }
  // After a failed open or create the object stays, holding the status, while the window counts as
  // having no file open. That tells this state apart from ExpectNoFile, where there is no object.
  void ExpectFailedFile() {
    EXPECT_FALSE(Window().FileOpen());
    ASSERT_NE(Window().File(), nullptr);
    EXPECT_NE(Window().File()->GetStatus(), BTR_SUCCESS);
  }
  // The name is held twice, in the file object and in the window's buffer, and both must agree
  // with the chosen path.
  void ExpectOpenFile(const std::string& path) {
    EXPECT_TRUE(Window().FileOpen());
    ASSERT_NE(Window().File(), nullptr);
    EXPECT_TRUE(Window().File()->IsOpen());
    EXPECT_EQ(Window().File()->FileName().View(), path);
    EXPECT_EQ(Window().FileNameBuffer(), path);
  }

  const std::string path_ = dir_.File("Errors.ERR");
};

TEST_F(FileCommands, NewCreatesAndOpensTheFile) {
  New(path_);
  ASSERT_EQ(chooser_->Calls().size(), 1u);
  const apptest::ScriptedChooser::Call& call = chooser_->Calls()[0];
  EXPECT_EQ(call.owner, &Window());
  EXPECT_EQ(call.caption, "File New");
  EXPECT_EQ(call.initialText, "BTRIEVE.ERR");
  EXPECT_EQ(call.purpose, Purpose::New);
  ExpectOpenFile(path_);
  EXPECT_TRUE(platform_.Boxes().empty());
  EXPECT_TRUE(std::filesystem::exists(path_));
  // Read on a second position block while the window still has the file open.
  EXPECT_TRUE(apptest::ReadRecords(path_).empty());
  EXPECT_EQ(Window().File()->RecordLength(), ErrorRecordLength);
}

TEST_F(FileCommands, OpenOpensAnExistingFile) {
  New(path_);
  Close();
  ExpectNoFile();
  Open(path_);
  ASSERT_EQ(chooser_->Calls().size(), 2u);
  EXPECT_EQ(chooser_->Calls()[1].caption, "File Open");
  EXPECT_EQ(chooser_->Calls()[1].initialText, "*.ERR");
  EXPECT_EQ(chooser_->Calls()[1].purpose, Purpose::Open);
  ExpectOpenFile(path_);
  EXPECT_TRUE(platform_.Boxes().empty());
}

// A user who may only read the file hears so once, at the open.
TEST_F(FileCommands, OpenOfAFileTheUserMayNotWriteSaysSoOnce) {
  testsupport::SharedDir shared;
  const std::string path = shared.File("READONLY.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(path), BTR_SUCCESS);
  // Mode 0444 takes write permission from the owner too. It is set before the switch to the
  // unprivileged user.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // The superuser is not bound by the mode bits, so without this switch the file would open for
  // writing and no box would come.
  testsupport::ScopedUnprivilegedUser unprivileged;
  ASSERT_TRUE(unprivileged.Holds());
  platform_.Answer(platform::IDOK);
  Open(path);
  EXPECT_TRUE(Window().FileOpen());
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  ExpectBox(0, "The file is read-only: its records can be viewed, but not saved.", "Information",
            InformationStyle);
  Close();
  // The count is still 1: closing does not repeat the notice.
  EXPECT_EQ(platform_.Boxes().size(), 1u);
}

TEST_F(FileCommands, NewAndOpenRefuseWhileAFileIsOpen) {
  New(path_);
  platform_.Answer(platform::IDOK);
  // Triggered directly and not through New, because no chooser answer may be needed: the refusal
  // comes before the dialog.
  Window().MenuItem(MenuId::FileNew)->trigger();
  platform_.Answer(platform::IDOK);
  Window().MenuItem(MenuId::FileOpen)->trigger();
  EXPECT_EQ(chooser_->Calls().size(), 1u) << "no dialog";
  ASSERT_EQ(platform_.Boxes().size(), 2u);
  ExpectBox(0, "Please close the current file.", "Information", InformationStyle);
  ExpectBox(1, "Please close the current file.", "Information", InformationStyle);
  ExpectOpenFile(path_);
}

TEST_F(FileCommands, OpenAsksAboutAChangedFormFirstAndNewDoesNot) {
  // Typing marks the form as changed, which is what makes Open ask.
  FocusControl(ControlId::NameEdit);
  Type("draft");

  // Yes: the user wants to save first; no dialog.
  platform_.Answer(platform::IDYES);
  // Yes ends the command there. It does not save by itself; the user is left with the form to do
  // so.
  Window().MenuItem(MenuId::FileOpen)->trigger();
  EXPECT_TRUE(chooser_->Calls().empty());
  ExpectBox(0, "Do you want to save?", "Current Record has Changed",
            platform::MB_YESNO | platform::MB_ICONQUESTION);

  // No: on to the dialog.
  platform_.Answer(platform::IDNO);
  Open(std::nullopt);
  EXPECT_EQ(chooser_->Calls().size(), 1u);

  // With a file open, the question still comes before the refusal.
  platform_.ClearBoxes();
  New(path_);
  EXPECT_TRUE(platform_.Boxes().empty()) << "New asks nothing";
  // Two boxes are due in this order: No to the question about saving, then OK to the refusal.
  platform_.Answer(platform::IDNO);
  platform_.Answer(platform::IDOK);
  Window().MenuItem(MenuId::FileOpen)->trigger();
  ASSERT_EQ(platform_.Boxes().size(), 2u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Do you want to save?");
  EXPECT_EQ(platform_.Boxes()[1].text, "Please close the current file.");
  EXPECT_EQ(Window().NameField()->text(), "draft");
}

TEST_F(FileCommands, CancelChangesNothing) {
  // From No file, and from Failed file.
  New(std::nullopt);
  Open(std::nullopt);
  ExpectNoFile();
  // This one answers the report about the missing file, which puts the window in the failed state
  // that the next two cancels start from.
  platform_.Answer(platform::IDIGNORE);
  Open(dir_.File("missing.ERR"));
  RecordFile* failed = Window().File();
  New(std::nullopt);
  Open(std::nullopt);
  // The same pointer as before: a cancelled dialog must not drop or replace the failed file's
  // object.
  EXPECT_EQ(Window().File(), failed);
  ExpectFailedFile();
}

TEST_F(FileCommands, NewOnAnExistingFileFailsAndLeavesItAlone) {
  New(path_);
  Close();
  // Taken after Close, so a later difference could come from nothing but the second New.
  const std::string before = FileBytes(path_);
  platform_.Answer(platform::IDIGNORE);
  New(path_);
  ExpectBox(0,
            "Btrieve Error # 59 - File already exists\r\n"
            "Btrieve Opcode # 14 - Create file\r\n",
            "BTRIEVE IO ERROR", ReportStyle);
  ExpectFailedFile();
  EXPECT_EQ(Window().File()->GetStatus(), BTR_FILE_EXISTS);
  EXPECT_EQ(FileBytes(path_), before);

  // Failed file: New works again, without "Please close the current file.".
  const std::string other = dir_.File("other.ERR");
  // A failed file does not count as open, so New may take its place without a Close in between.
  New(other);
  EXPECT_EQ(platform_.Boxes().size(), 1u);
  ExpectOpenFile(other);
}

// A file of the record manager whose layout is not the error-message
// file's is refused before any record is read: its key is not the 2-byte
// number the form reads it by.
TEST_F(FileCommands, OpenOfAFileOfAnotherLayoutIsRefusedWithWhatMakesItAnother) {
  const struct {
    const char* title;
    testsupport::FileSpec spec;
    const char* problem;
  } rows[] = {
      {"a 255-byte string key",
       [] {
         testsupport::FileSpec spec;
         spec.keys = {{{1, 255, BTR_KEY_EXTENDED_TYPE, BTR_TYPE_STRING, 0}}};
         return spec;
       }(),
       "the keys are not one unique 16-bit integer key on the number"},
      {"variable-length records",
       [] {
         // Starts from the right layout and changes the one flag, so the message has a single
         // difference to name.
         testsupport::FileSpec spec = testsupport::ErrorFileSpec();
         spec.fileFlags = BTR_FILE_VARIABLE_LENGTH;
         return spec;
       }(),
       "records are of variable length"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    platform_.ClearBoxes();
    // Naming the file after the row gives each row a file of its own; creating over the previous
    // one would fail.
    const std::string foreign = dir_.File(std::string(row.title) + ".ERR");
    ASSERT_EQ(testsupport::Create(foreign, testsupport::CreateBuffer(row.spec)), BTR_SUCCESS);
    const std::string before = FileBytes(foreign);
    platform_.Answer(platform::IDOK);
    Open(foreign);
    ASSERT_EQ(platform_.Boxes().size(), 1u);
    ExpectBox(0, "not an error-message file: " + foreign + ": " + row.problem, "Information",
              InformationStyle);
    // A refused layout leaves no object behind, unlike a failed open, so the window is back to
    // having no file.
    ExpectNoFile();
    EXPECT_EQ(FileBytes(foreign), before);
    EXPECT_EQ(apptest::ExclusiveOpenStatus(foreign), BTR_SUCCESS) << "closed again";
  }
  // The window goes on with a file of the right layout.
  New(path_);
  ExpectOpenFile(path_);
}

TEST_F(FileCommands, OpenOfAMissingFileFailsAndCloseThenForgetsIt) {
  const std::string missing = dir_.File("missing.ERR");
  // Retry makes a second attempt, which fails in the same way and brings the second box; Ignore
  // then gives up.
  platform_.Answer(platform::IDRETRY);
  platform_.Answer(platform::IDIGNORE);
  Open(missing);
  ASSERT_EQ(platform_.Boxes().size(), 2u) << "Retry tries the open again";
  ExpectBox(1,
            "Btrieve Error # 12 - File not found\r\n"
            "Btrieve Opcode # 0 - Open file\r\n",
            "BTRIEVE IO ERROR", ReportStyle);
  ExpectFailedFile();
  // Open must not create the file it didn't find.
  EXPECT_FALSE(std::filesystem::exists(missing));

  Close();
  ExpectNoFile();
  EXPECT_EQ(platform_.Boxes().size(), 2u) << "Close of a failed file says nothing";
  // Close with no file at all does nothing either.
  Close();
  ExpectNoFile();
}

TEST_F(FileCommands, CloseOfAnOpenFile) {
  New(path_);
  Close();
  ExpectNoFile();
  EXPECT_EQ(apptest::ExclusiveOpenStatus(path_), BTR_SUCCESS) << "the file is closed";
  platform_.Answer(platform::IDOK);
  platform_.Answer(platform::IDOK);
  // Called without a file, Load and Save give the same box, one each, hence the two answers queued
  // above.
  Window().LoadCommand();
  Window().SaveCommand();
  ASSERT_EQ(platform_.Boxes().size(), 2u);
  ExpectBox(0, "Please open a file first.", "Information", InformationStyle);
  ExpectBox(1, "Please open a file first.", "Information", InformationStyle);
  Open(path_);
  ExpectOpenFile(path_);
}

// How many more closes are to be refused. It is a global because the call's fixed parameters leave
// no place to hand over such a count.
int closeFailures = 0;

// Takes the place of BTRCALL with the same parameters. A refused close returns before the real
// call, so the file really stays open and a later close can succeed; other operations pass
// straight through.
std::int16_t CloseFailsWhileAsked(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                                  std::uint16_t* dataLength, void* keyBuffer,
                                  std::uint8_t keyLength, std::int8_t keyNumber) {
  if (operation == BTR_OP_CLOSE && closeFailures > 0) {
    --closeFailures;
    return BTR_IO_ERROR;
  }
  return BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
}

TEST_F(FileCommands, AFailedCloseKeepsTheFileOpen) {
  // A real file does not refuse to close on demand.
  ScopedRecordManager manager(CloseFailsWhileAsked);
  New(path_);
  // Set to one: the first Close uses it up, and the second goes through to the record manager.
  closeFailures = 1;
  platform_.Answer(platform::IDIGNORE);
  Close();
  ExpectBox(0, "Btrieve Error # 2 - I/O error\r\nBtrieve Opcode # 1 - Close file\r\n",
            "BTRIEVE IO ERROR", ReportStyle);
  ExpectOpenFile(path_);
  Close();
  ExpectNoFile();
}

TEST_F(FileCommands, NoMemoryForTheFileObjectIsReported) {
  // The file must not exist afterwards, so the object has to be allocated before anything is
  // created on disk. The second New succeeds without further preparation, as the failure is used
  // up.
  FailAllocationAfter(1);
  platform_.Answer(platform::IDIGNORE);
  New(path_);
  ExpectBox(0, "Btrieve Error # 120 - Out of Memory\r\nBtrieve Opcode # 0 - Open file\r\n",
            "BTRIEVE IO ERROR", ReportStyle);
  ExpectNoFile();
  EXPECT_FALSE(std::filesystem::exists(path_));
  New(path_);
  ExpectOpenFile(path_);
}

TEST_F(FileCommands, TheFormStaysThroughNewOpenAndClose) {
  FocusControl(ControlId::NumberEdit);
  Window().NumberField()->selectAll();
  Type("12");
  FocusControl(ControlId::NameEdit);
  Type("name");
  FocusControl(ControlId::TextEdit);
  Type("text");
  New(path_);
  Close();
  // One answer is enough for the whole sequence: of these commands just Open asks about the
  // changed form.
  platform_.Answer(platform::IDNO);
  Open(path_);
  Close();
  EXPECT_EQ(Window().NumberField()->text(), "12");
  EXPECT_EQ(Window().NameField()->text(), "name");
  EXPECT_EQ(Window().TextField()->Text(), "text");
  EXPECT_TRUE(Window().IsNewRecord());
  EXPECT_TRUE(Window().IsModified());
}

// The window takes notifications from its controls and commands from its menu through separate
// entry points; the number field's must leave the file open, and the menu's must close it.
TEST_F(FileCommands, TheNumberFieldsNotificationIsNotTheMenusClose) {
  New(path_);
  Window().ControlNotification(ControlId::NumberEdit);
  ExpectOpenFile(path_);
  Window().MenuCommand(MenuId::FileClose);
  ExpectNoFile();
}

TEST_F(FileCommands, DestroyingTheWindowClosesTheFile) {
  New(path_);
  // Shows first that the exclusive open does fail while the window holds the file; otherwise
  // success after the reset would prove nothing.
  EXPECT_NE(apptest::ExclusiveOpenStatus(path_), BTR_SUCCESS) << "the window has it open";
  window_.reset();
  EXPECT_EQ(apptest::ExclusiveOpenStatus(path_), BTR_SUCCESS);
}

}  // namespace
