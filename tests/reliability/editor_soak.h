// The soak of the real editor: random but seeded keyboard and mouse input
// on its form, menus, buttons, boxes and dialogs, and pastes of hostile
// clipboards, step by step. Each Save and each Delete the editor is told
// goes into the ledger: its values as the form showed them before, and
// acknowledged when the form was reset after it. An editor that ends
// without being asked has crashed; one that neither answers nor changes
// the screen for 30 s has hung; either is started again.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/editor_process.h"
#include "tests/reliability/hang_watch.h"
#include "tests/reliability/soak_desktop.h"
#include "tests/reliability/soak_inputs.h"
#include "tests/reliability/soak_ledger.h"
#include "tests/support/line_child.h"

namespace reliability {

struct SoakFigures {
  long actions = 0;
  int starts = 0;
  int crashes = 0;
  int hangs = 0;
  int ends = 0;  // by File Exit or Abort, as asked
  long saves = 0;
  long savesAcknowledged = 0;
  long deletesAcknowledged = 0;
  long pastes = 0;
  long boxes = 0;
  long unreadForms = 0;  // a Save not judged: the form could not be read
  long unexplained = 0;  // records gone that no delete explains
  std::vector<std::string> problems;
};

using FileRecords = std::map<std::int16_t, RecordImage>;
// Every record of the file under one snapshot; none when it cannot be read.
std::optional<FileRecords> ReadFileRecords(const std::string& path);

class EditorSoak {
 public:
  EditorSoak(e2e::XDesktop& desktop, e2e::XSession& session, Ledger& ledger, std::string program,
             std::string folder, std::string sharedFile, std::uint32_t seed);
  ~EditorSoak();
  EditorSoak(const EditorSoak&) = delete;
  EditorSoak& operator=(const EditorSoak&) = delete;

  // One input, or the answer to what stands open.
  void Step();
  // Ends the editor by File Exit, as a person would.
  void Finish();

  const SoakFigures& Figures() const { return figures_; }
  // The longest the editor went without answering or drawing.
  std::chrono::milliseconds LongestSilence() const { return watch_.LongestSilence(); }
  long Inputs() const { return screen_.Inputs(); }
  std::vector<std::string> Logs() const { return logs_; }
  // The files the editor made with File New.
  std::vector<std::string> MadeFiles() const { return made_; }
  // How often each kind of input and answer came.
  const std::map<std::string, long>& Coverage() const { return coverage_; }

 private:
  struct Pending {
    bool save = true;  // else a delete
    std::optional<std::string> file;
    std::optional<FormText> before;
    std::optional<FileRecords> records;  // a delete: the file before the answer
    SoakClock::time_point begin;
    int tries = 0;
  };

  // What the soak does now, kept for the account of a crash or a hang and
  // told on standard error under VELLUMCRAFT_SOAK_TRACE.
  void Note(const std::string& action, const std::string& kind = "");
  void Start();
  bool Alive();
  void Resolve();
  // Into the ledger: what the Save or Delete wrote, acknowledged by the
  // form read after it (none: the editor ended or hung first).
  void Judge(const Pending& pending, const std::optional<FormText>& after);
  void AnswerBox(const e2e::XWindow& box);
  void AnswerDialog(const e2e::XWindow& dialog);
  void TypeIntoField();
  void FieldKeys();
  void Tabs();
  void Button();
  void Save();
  void MenuItem();
  void Paste();
  void RecordsWindow(const e2e::XWindow& records);
  void ChooseMenuItem(const Menu& menu, int item, const char* letter);
  void OpenShared();

  bool Chance(int percent) { return static_cast<int>(random_() % 100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& choices) {
    return choices[random_() % choices.size()];
  }
  Field RandomField();
  Place PlaceOf(Field field);

  e2e::XDesktop& desktop_;
  SoakDesktop screen_;
  Ledger& ledger_;
  std::string program_;
  std::string folder_;
  std::string sharedFile_;
  std::mt19937 random_;
  HangWatch watch_;
  SoakClock::time_point mainSeen_;
  std::unique_ptr<EditorProcess> editor_;
  std::optional<e2e::XWindow> main_;
  std::optional<Pending> pending_;
  std::unique_ptr<testsupport::LineChild> clipboardOwner_;
  std::vector<ClipboardContent> clipboards_;
  std::vector<std::string> logs_;
  std::vector<std::string> made_;
  std::string lastAction_;
  std::deque<std::string> history_;
  std::map<std::string, long> coverage_;
  bool trace_ = false;
  std::uint32_t lastDialog_ = 0;
  int dialogRounds_ = 0;
  bool endAsked_ = false;
  // The last step may have started a command that works on the file.
  bool mayBeBusy_ = false;
  SoakFigures figures_;
};

}  // namespace reliability
