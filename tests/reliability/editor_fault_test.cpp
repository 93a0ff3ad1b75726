// The editor over the fault VFS: a write that fails with disk full or an
// I/O error shows the "BTRIEVE IO ERROR" box with its status, and the form
// keeps what the user typed, so a second Save once the disk is back stores it.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/form_ids.h"
#include "app/tab_edit.h"

#include "tests/app/file_records.h"
#include "tests/app/window_fixture.h"
#include "tests/support/fault_vfs.h"

namespace {

namespace C = ControlId;

class EditorFaults : public apptest::WindowTest {
 protected:
  void SetUp() override {
    faultvfs::Install();
    faultvfs::SetPlan({});
    WindowTest::SetUp();
    chooser_->Answer(path_);
    Window().NewFileCommand();
    ASSERT_TRUE(Window().FileOpen());
  }
  void TearDown() override {
    faultvfs::SetPlan({});
    WindowTest::TearDown();
  }

  const std::string path_ = dir_.File("BTRIEVE.ERR");
};

TEST_F(EditorFaults, AFailedSaveShowsTheBoxAndTheFormKeepsTheTyping) {
  const struct {
    const char* title;
    faultvfs::Error error;
    unsigned kinds;
    const char* status;
  } rows[] = {
      {"disk full", faultvfs::Error::DiskFull, faultvfs::Writes, "Btrieve Error # 18 "},
      {"write error", faultvfs::Error::IoError, faultvfs::Writes, "Btrieve Error # 2 "},
      {"sync error", faultvfs::Error::IoError, faultvfs::Syncs, "Btrieve Error # 2 "},
  };
  int number = 1;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    platform_.ClearBoxes();
    const QString numberText = QString::number(number++);
    Fill(numberText, "name " + numberText, "text of " + numberText);
    faultvfs::SetPlan({faultvfs::Action::FailFromThen, 1, row.kinds, row.error});
    platform_.Answer(platform::IDIGNORE);
    Click(C::SaveButton);
    faultvfs::SetPlan({});
    ASSERT_EQ(platform_.Boxes().size(), 1u);
    EXPECT_EQ(platform_.Boxes()[0].caption, "BTRIEVE IO ERROR");
    EXPECT_EQ(platform_.Boxes()[0].text.rfind(row.status, 0), 0u) << platform_.Boxes()[0].text;
    EXPECT_EQ(Window().NumberField()->text(), numberText);
    EXPECT_EQ(Window().NameField()->text(), "name " + numberText);
    EXPECT_EQ(Window().TextField()->Text(), "text of " + numberText);
    // With the disk back, the same form saves.
    Click(C::SaveButton);
    EXPECT_EQ(platform_.Boxes().size(), 1u);
    EXPECT_EQ(Window().NumberField()->text(), "0");
  }
  EXPECT_EQ(apptest::ReadRecords(path_).size(), std::size(rows));
}

}  // namespace
