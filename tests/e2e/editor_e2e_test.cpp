// The real program on a virtual X display, worked by real X key presses:
// a file made, two records typed and saved, one loaded, stepped past the
// end, the program left; then what reached the disk, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "recman/btrcall.h"
#include "tests/app/file_records.h"
#include "tests/e2e/x_desktop.h"
#include "tests/e2e/x_session.h"
#include "tests/recman/child_answer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/line_child.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using e2e::XDesktop;
using testsupport::LineChild;
using namespace std::chrono_literals;

std::string Program() {
  const char* bin = std::getenv("VELLUMCRAFT_BIN");
  return std::string(bin != nullptr ? bin : "build/bin") + "/vellumcraft";
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 100 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(100ms);
  return std::filesystem::exists(path);
}

class EditorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop_.Running()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps)";
  }

  // The editor in the test's folder, with a home of its own so that no
  // desktop setting of the machine's user plays a part.
  std::unique_ptr<LineChild> Start(std::vector<std::string> environment) {
    environment.push_back("HOME=" + dir_.Path().string());
    environment.push_back("XDG_RUNTIME_DIR=" + dir_.Path().string());
    environment.push_back("PATH=/usr/bin:/bin");
    return std::make_unique<LineChild>(
        Program(), std::vector<std::string>{},
        testsupport::ChildSetting::Exactly(std::move(environment), dir_.Path().string()),
        testsupport::ChildEnd::Terminate);
  }
  std::unique_ptr<LineChild> StartOnDisplay() {
    return Start({"DISPLAY=" + desktop_.Display(), "QT_QPA_PLATFORM=xcb"});
  }
  // The editor started on the display, its main window shown and given the
  // keyboard.
  void StartShown(std::unique_ptr<LineChild>& program, std::optional<std::string>& window) {
    ASSERT_NO_THROW(program = StartOnDisplay());
    window = desktop_.WaitForWindow("Vellumcraft");
    ASSERT_TRUE(window) << "the main window never showed";
    ASSERT_TRUE(desktop_.Focus(*window));
  }

  // File New, accepting the proposed BTRIEVE.ERR in the test's folder.
  void NewFile(const std::string& window) {
    desktop_.Keys({"alt+f", "n"});
    const auto dialog = desktop_.WaitForWindow("File New");
    ASSERT_TRUE(dialog) << "no File New dialog";
    ASSERT_TRUE(desktop_.Focus(*dialog));
    desktop_.Keys({"Return"});
    ASSERT_TRUE(desktop_.WaitUntilGone("File New"));
    ASSERT_TRUE(WaitForFile(dir_.File("BTRIEVE.ERR")));
    ASSERT_TRUE(desktop_.Focus(window));
  }

  // In the window of that title, once it shows: typed, then keys, after
  // which it must go; then the keyboard back to window.
  void Answer(const std::string& title, const std::string& typed,
              const std::vector<std::string>& keys, const std::string& window) {
    const auto shown = desktop_.WaitForWindow(title);
    ASSERT_TRUE(shown) << "no " << title << " window";
    ASSERT_TRUE(desktop_.Focus(*shown));
    if (!typed.empty()) desktop_.Type(typed);
    desktop_.Keys(keys);
    ASSERT_TRUE(desktop_.WaitUntilGone(title));
    ASSERT_TRUE(desktop_.Focus(window));
  }
  // File Open of BTRIEVE.ERR in the test's folder, typed into the dialog.
  void OpenFile(const std::string& window) {
    desktop_.Keys({"alt+f", "o"});
    Answer("File Open", "BTRIEVE.ERR", {"Return"}, window);
  }

  XDesktop desktop_;
  testsupport::TempDir dir_;
};

TEST_F(EditorEndToEnd, RecordsTypedSavedLoadedAndSteppedReachTheFile) {
  std::unique_ptr<LineChild> program;
  std::optional<std::string> window;
  ASSERT_NO_FATAL_FAILURE(StartShown(program, window));
  NewFile(*window);

  // No control has the focus: the first Tab goes to the number, whose "0"
  // is then selected and replaced.
  desktop_.Keys({"Tab"});
  desktop_.Type("12");
  desktop_.Keys({"Tab"});
  desktop_.Type("First name");
  desktop_.Keys({"Tab"});
  desktop_.Type("Alpha text");
  desktop_.Keys({"Tab", "space"});  // Save
  // Save left the focus in the number with its "0" selected.
  desktop_.Type("34");
  desktop_.Keys({"Tab"});
  desktop_.Type("Second");
  desktop_.Keys({"Tab"});
  desktop_.Type("Beta");
  desktop_.Keys({"Tab", "space"});

  desktop_.Type("12");
  desktop_.Keys({"Tab", "Tab", "Tab", "Tab", "space"});  // Load
  desktop_.Keys({"Tab", "Tab", "space"});                // Next: 34
  desktop_.Keys({"space"});                              // Next again: past the end
  const auto report = desktop_.WaitForWindow("BTRIEVE IO ERROR");
  ASSERT_TRUE(report) << "no report at the end of the file";
  ASSERT_TRUE(desktop_.Focus(*report));
  // Esc is no answer; the buttons stand Abort, Retry, Ignore, the focus on Abort.
  desktop_.Keys({"Escape"});
  ASSERT_TRUE(desktop_.WaitForWindow("BTRIEVE IO ERROR", 2s));
  desktop_.Keys({"shift+Tab", "space"});
  ASSERT_TRUE(desktop_.WaitUntilGone("BTRIEVE IO ERROR"));
  EXPECT_EQ(program->WaitFor(1000), std::nullopt) << "Ignore does not end the program";

  ASSERT_TRUE(desktop_.Focus(*window));
  if (const char* shot = std::getenv("VELLUMCRAFT_SCREENSHOT")) {
    EXPECT_TRUE(desktop_.Screenshot(*window, shot));
  }

  desktop_.Keys({"alt+f", "x"});  // Exit: the loaded record is unchanged, nothing asked
  EXPECT_EQ(program->WaitFor(20000), 0);

  EXPECT_EQ(apptest::ReadRecords(dir_.File("BTRIEVE.ERR")),
            (std::vector<apptest::RecordBytes>{apptest::RecordOf(12, "First name", "Alpha text"),
                                               apptest::RecordOf(34, "Second", "Beta")}));
}

TEST_F(EditorEndToEnd, AbortEndsTheProgramWithStatusZeroAndNoQuestion) {
  std::unique_ptr<LineChild> program;
  std::optional<std::string> window;
  ASSERT_NO_FATAL_FAILURE(StartShown(program, window));
  NewFile(*window);
  desktop_.Keys({"Tab"});
  desktop_.Type("99");
  desktop_.Keys({"Tab"});
  desktop_.Type("unsaved");                       // a changed form
  desktop_.Keys({"Tab", "Tab", "Tab", "space"});  // Load 99: not in the file
  const auto report = desktop_.WaitForWindow("BTRIEVE IO ERROR");
  ASSERT_TRUE(report);
  ASSERT_TRUE(desktop_.Focus(*report));
  desktop_.Keys({"Return"});  // Abort, the box's first button
  EXPECT_EQ(program->WaitFor(20000), 0);
}

// The Records window, worked from the keyboard alone: Alt+R, L opens it
// with the focus in its filter; typing narrows the rows, Enter loads the
// record shown first into the form, Esc closes it.
TEST_F(EditorEndToEnd, TheRecordsWindowOpensAndLoadsByKeyboard) {
  const std::string file = dir_.File("BTRIEVE.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(file), BTR_SUCCESS);
  apptest::InsertRaw(file, apptest::RecordOf(4, "KEY_NOT_FOUND", "Key value not found"));
  apptest::InsertRaw(file, apptest::RecordOf(18, "DISK_FULL", "The disk is full"));
  apptest::InsertRaw(file, apptest::RecordOf(12, "FILE_NOT_FOUND", "File not found"));

  std::unique_ptr<LineChild> program;
  std::optional<std::string> window;
  ASSERT_NO_FATAL_FAILURE(StartShown(program, window));
  OpenFile(*window);

  desktop_.Keys({"alt+r", "l"});
  const auto list = desktop_.WaitForWindow("Records");
  ASSERT_TRUE(list) << "no Records window";
  ASSERT_TRUE(desktop_.Focus(*list));
  desktop_.Type("disk");
  desktop_.Keys({"Return"});  // loads 18
  if (const char* shot = std::getenv("VELLUMCRAFT_LIST_SCREENSHOT")) {
    EXPECT_TRUE(desktop_.ScreenshotOfScreen(shot));
  }
  desktop_.Keys({"Escape"});
  ASSERT_TRUE(desktop_.WaitUntilGone("Records"));

  // The form shows 18: Delete asks about it, and Yes takes it out.
  ASSERT_TRUE(desktop_.Focus(*window));
  desktop_.Keys({"alt+r", "d"});
  const auto question = desktop_.WaitForWindow("Delete Record");
  ASSERT_TRUE(question) << "no question";
  ASSERT_TRUE(desktop_.Focus(*question));
  desktop_.Keys({"Return"});  // Yes, the first button
  ASSERT_TRUE(desktop_.WaitUntilGone("Delete Record"));
  ASSERT_TRUE(desktop_.Focus(*window));
  desktop_.Keys({"alt+f", "x"});
  EXPECT_EQ(program->WaitFor(20000), 0);
  EXPECT_EQ(apptest::ReadRecords(file),
            (std::vector<apptest::RecordBytes>{
                apptest::RecordOf(4, "KEY_NOT_FOUND", "Key value not found"),
                apptest::RecordOf(12, "FILE_NOT_FOUND", "File not found")}));
}

// Records > Export and Import, worked from the keyboard alone: the export
// holds exactly what errfile export writes, and the import stores what
// errfile import stores.
TEST_F(EditorEndToEnd, ExportAndImportByKeyboardWriteWhatErrfileWrites) {
  const std::string file = dir_.File("BTRIEVE.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(file), 0);
  apptest::InsertRaw(file, apptest::RecordOf(4, "KEY_NOT_FOUND", "Key value not found"));
  apptest::InsertRaw(file, apptest::RecordOf(18, "DISK_FULL", "The disk is full, \"really\""));
  apptest::InsertRaw(file, apptest::RecordOf(-12345, "Caf\xE9", "5 \x80"));
  const std::string input = dir_.File("in.csv");
  testsupport::WriteAll(input,
                        "number,name,text\r\n18,DISK_FULL,No room\r\n30,NEW,\"new, quoted\"\r\n");
  const std::string copy = dir_.File("COPY.ERR");
  std::filesystem::copy_file(file, copy);

  std::unique_ptr<LineChild> program;
  std::optional<std::string> window;
  ASSERT_NO_FATAL_FAILURE(StartShown(program, window));
  OpenFile(*window);

  // Export proposes the file's name with the first format's extension.
  desktop_.Keys({"alt+r", "e"});
  Answer("Export", "", {"Return"}, *window);
  const std::string exported = dir_.File("BTRIEVE.csv");
  ASSERT_TRUE(WaitForFile(exported));

  desktop_.Keys({"alt+r", "i"});
  Answer("Import", "in.csv", {"Return"}, *window);
  Answer("Import Records", "", {"Return"}, *window);  // Yes, the first button
  desktop_.Keys({"alt+f", "x"});
  EXPECT_EQ(program->WaitFor(20000), 0);

  const std::string theirs = dir_.File("errfile.csv");
  const testsupport::ProgramResult exportedByErrfile =
      testsupport::RunProgram({testsupport::BuiltProgram("errfile"), "export", copy, "-o", theirs});
  ASSERT_EQ(exportedByErrfile.exitStatus, 0) << exportedByErrfile.err;
  EXPECT_EQ(testsupport::ReadAll(exported), testsupport::ReadAll(theirs));
  const testsupport::ProgramResult imported = testsupport::RunProgram(
      {testsupport::BuiltProgram("errfile"), "import", copy, input, "--replace"});
  ASSERT_EQ(imported.exitStatus, 0) << imported.err;
  EXPECT_EQ(apptest::ReadRecords(file), apptest::ReadRecords(copy));
  EXPECT_EQ(apptest::ReadRecords(file).size(), 4u);
}

// The text field's place in the window: below the menu bar, right of its label.
constexpr int TextFieldX = 300;
constexpr int TextFieldY = 200;

// A middle click with nothing selected anywhere, as at the start of a desktop
// session, and a paste from an owner that answers once and goes: the editor
// stays, and so does what was typed.
TEST_F(EditorEndToEnd, PastesFromAnEmptyOrVanishingClipboardKeepTheEditor) {
  std::unique_ptr<LineChild> program;
  std::optional<std::string> window;
  ASSERT_NO_FATAL_FAILURE(StartShown(program, window));
  NewFile(*window);
  desktop_.Click(*window, TextFieldX, TextFieldY, 1);
  desktop_.Type("typed");
  desktop_.Click(*window, TextFieldX, TextFieldY, 2);
  EXPECT_EQ(program->WaitFor(1000), std::nullopt) << "a middle click ended the editor";

  const std::string xclip = testsupport::FindOnPath("xclip");
  ASSERT_FALSE(xclip.empty()) << "needs xclip (scripts/install-deps)";
  {
    LineChild owner(xclip, {"-selection", "clipboard", "-loops", "1"},
                    testsupport::ChildSetting::Exactly({"DISPLAY=" + desktop_.Display()}));
    owner.Send("hello");
    owner.CloseInput();
    std::this_thread::sleep_for(500ms);
    desktop_.Keys({"ctrl+v"});
    EXPECT_EQ(program->WaitFor(1000), std::nullopt) << "a paste from a vanishing owner ended it";
  }
  desktop_.Keys({"shift+Tab", "shift+Tab"});
  desktop_.Type("7");
  desktop_.Keys({"Tab", "Tab", "Tab", "space"});  // Save
  desktop_.Keys({"alt+f", "x"});
  EXPECT_EQ(program->WaitFor(20000), 0);
  const std::vector<apptest::RecordBytes> records = apptest::ReadRecords(dir_.File("BTRIEVE.ERR"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(testsupport::NameOf(records[0]), "");
  const std::string text(reinterpret_cast<const char*>(records[0].data()) + 83);
  EXPECT_EQ(text.substr(0, 5), "typed");
}

// The longest time within span in which the window left the desktop's
// pings unanswered, asked every 100 ms.
std::chrono::milliseconds LongestSilence(e2e::XSession& session, std::uint32_t window,
                                         std::chrono::milliseconds span) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + span;
  auto lastAnswer = Clock::now();
  std::chrono::milliseconds longest{0};
  while (Clock::now() < end) {
    const bool answered = session.Ping(window, 200ms);
    const auto now = Clock::now();
    if (answered) lastAnswer = now;
    longest =
        std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAnswer));
    if (answered) std::this_thread::sleep_for(100ms);
  }
  return longest;
}

// A clipboard owner that has stopped answering (kill -STOP of an xclip):
// each paste waits for it a moment only, the window answering the desktop
// meanwhile, then says that nothing was pasted; a context menu opens
// without asking it; once the owner goes on, pastes work again.
TEST_F(EditorEndToEnd, AStuckClipboardOwnerHoldsAPasteOnlyBriefly) {
  std::unique_ptr<LineChild> program;
  std::optional<std::string> window;
  ASSERT_NO_FATAL_FAILURE(StartShown(program, window));
  NewFile(*window);
  desktop_.Click(*window, TextFieldX, TextFieldY, 1);
  desktop_.Type("typed ");

  const std::string xclip = testsupport::FindOnPath("xclip");
  ASSERT_FALSE(xclip.empty()) << "needs xclip (scripts/install-deps)";
  // In the foreground, so that the pid the shell tells is xclip's.
  LineChild owner("/bin/sh", {"-c", "echo $$; exec " + xclip + " -quiet -selection clipboard"},
                  testsupport::ChildSetting::Exactly({"DISPLAY=" + desktop_.Display()}));
  const std::optional<std::string> pid = owner.ReadLine(5000);
  ASSERT_TRUE(pid);
  owner.Send("hello");
  owner.CloseInput();
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(kill(std::stoi(*pid), SIGSTOP), 0);

  e2e::XSession session(desktop_.Display());
  ASSERT_TRUE(session.Connected());
  const auto id = static_cast<std::uint32_t>(std::stoul(*window));
  for (int paste = 0; paste < 2; ++paste) {
    desktop_.Keys({"ctrl+v"});
    const std::chrono::milliseconds silence = LongestSilence(session, id, 2s);
    std::printf("paste %d: the window was silent for at most %lld ms\n", paste + 1,
                static_cast<long long>(silence.count()));
    EXPECT_LT(silence, 500ms) << "paste " << paste + 1;
    // Then the paste is given up, and says so.
    Answer("Information", "", {"Return"}, *window);
  }
  // Nor does a context menu ask the stopped owner before it opens.
  desktop_.Click(*window, TextFieldX, TextFieldY, 3);
  const std::chrono::milliseconds menu = LongestSilence(session, id, 2s);
  std::printf("context menu: the window was silent for at most %lld ms\n",
              static_cast<long long>(menu.count()));
  EXPECT_LT(menu, 500ms) << "the context menu";
  desktop_.Keys({"Escape"});
  ASSERT_EQ(kill(std::stoi(*pid), SIGCONT), 0);
  std::this_thread::sleep_for(500ms);
  desktop_.Keys({"ctrl+v"});
  desktop_.Keys({"shift+Tab", "shift+Tab"});
  desktop_.Type("7");
  desktop_.Keys({"Tab", "Tab", "Tab", "space"});  // Save
  desktop_.Keys({"alt+f", "x"});
  EXPECT_EQ(program->WaitFor(20000), 0);
  const std::vector<apptest::RecordBytes> records = apptest::ReadRecords(dir_.File("BTRIEVE.ERR"));
  ASSERT_EQ(records.size(), 1u);
  const std::string text(reinterpret_cast<const char*>(records[0].data()) + 83);
  EXPECT_EQ(text, "typed hello ") << "the paste once the owner went on";
}

// While another program holds the file, Save waits in pauses of 5 s; the
// window is drawn again when uncovered meanwhile, and the save goes through
// once the file is free.
TEST_F(EditorEndToEnd, ABusyPauseKeepsTheWindowDrawn) {
  std::unique_ptr<LineChild> program;
  std::optional<std::string> window;
  ASSERT_NO_FATAL_FAILURE(StartShown(program, window));
  NewFile(*window);

  const std::string file = dir_.File("BTRIEVE.ERR");
  LineChild holder(RECMAN_TEST_CHILD, {file}, testsupport::ChildSetting::Adding({}),
                   testsupport::ChildEnd::CloseInput);
  ASSERT_EQ(holder.Ask("open", 10000), recmantest::ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(holder.Ask("begin", 10000), recmantest::ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(holder.Ask("insert 5", 10000),
            recmantest::ChildAnswer(BTR_SUCCESS));  // the file's write lock, until the end

  desktop_.Keys({"Tab"});
  desktop_.Type("12");
  desktop_.Keys({"Tab", "Tab", "Tab", "space"});  // Save: busy
  std::this_thread::sleep_for(1500ms);
  desktop_.Uncover(*window);
  const std::string picture = dir_.File("paused.png");
  ASSERT_TRUE(desktop_.Screenshot(*window, picture));
  EXPECT_GT(desktop_.Variety(picture), 0.05) << "the window was not drawn again in the pause";

  ASSERT_EQ(holder.Ask("end", 10000), recmantest::ChildAnswer(BTR_SUCCESS));
  // The next attempt, at most 5 s on, saves.
  for (int i = 0; i < 100 && apptest::ReadRecords(file).size() < 2; ++i)
    std::this_thread::sleep_for(100ms);
  const std::vector<apptest::RecordBytes> records = apptest::ReadRecords(file);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], apptest::RecordOf(12, "", ""));
  ASSERT_TRUE(desktop_.Focus(*window));
  desktop_.Keys({"alt+f", "x"});
  EXPECT_EQ(program->WaitFor(20000), 0);
}

// Neither a display nor a platform to fall back to: the program's one
// line says what is missing, no account of the toolkit's follows it (its
// advice to reinstall would mislead), and the end is 255.
TEST_F(EditorEndToEnd, WithoutADisplayTheProgramSaysWhyAndEndsWith255) {
  const struct {
    std::vector<std::string> environment;
    std::string firstLine;
  } rows[] = {
      {{}, "vellumcraft: cannot connect to a display: DISPLAY is not set"},
      {{"DISPLAY=:4711"},
       "vellumcraft: cannot connect to a display: the display ':4711' does "
       "not answer"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> environment = row.environment;
    environment.push_back("HOME=" + dir_.Path().string());
    environment.push_back("PATH=/usr/bin:/bin");
    const testsupport::ProgramResult run = testsupport::RunProgram(
        {Program()}, "", testsupport::ChildSetting::Exactly(environment, dir_.Path().string()));
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.err.substr(0, run.err.find(';')), row.firstLine) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
  }
}

}  // namespace
