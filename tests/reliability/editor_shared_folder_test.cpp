// The editor in a sticky shared folder where a colleague has laid an empty
// WAL of his own beside the user's file, which she may not remove: she
// reads her records, and a Save it stops is reported with the file in the
// way and whose it is, the form kept. Real users: the file is root's, the
// WAL nobody's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <filesystem>

#include "app/form_ids.h"
#include "app/tab_edit.h"
#include "tests/app/file_records.h"
#include "tests/app/window_fixture.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/unprivileged.h"
#include "tests/support/file_bytes.h"

namespace {

namespace C = ControlId;
namespace fs = std::filesystem;

class EditorSharedFolder : public apptest::WindowTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
    WindowTest::SetUp();
    const fs::path folder = place_.Path() / "shared";
    ASSERT_TRUE(fs::create_directory(folder));
    fs::permissions(folder, fs::perms(01777));
    path_ = (folder / "f.err").string();
    ASSERT_EQ(reliability::MakeFileOfRecords(path_, 3), 0);
    fs::permissions(path_, fs::perms(0644));
    testsupport::WriteAll(path_ + "-wal", "");
    ASSERT_TRUE(reliability::GiveToWorker(path_ + "-wal"));
  }

  reliability::ReachableDir place_;
  std::string path_;
};

TEST_F(EditorSharedFolder, ASaveAColleaguesFileStopsSaysWhichFileAndWhose) {
  chooser_->Answer(path_);
  Window().OpenFileCommand();
  ASSERT_TRUE(Window().FileOpen());
  EXPECT_TRUE(platform_.Boxes().empty());
  Window().NumberField()->setText("2");
  Click(C::LoadButton);
  EXPECT_EQ(Window().NameField()->text(), "K2V1");

  Window().NameField()->setText("changed");
  platform_.Answer(platform::IDIGNORE);
  Click(C::SaveButton);
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].caption, "BTRIEVE IO ERROR");
  EXPECT_EQ(platform_.Boxes()[0].text,
            "Btrieve Error # 46 - Access to file denied: f.err-wal of user nobody is in the way\r\n"
            "Btrieve Opcode # 3 - Update existing record\r\n");
  EXPECT_EQ(Window().NumberField()->text(), "2");
  EXPECT_EQ(Window().NameField()->text(), "changed");
  EXPECT_EQ(apptest::ReadRecords(path_).size(), 3u);
}

}  // namespace
