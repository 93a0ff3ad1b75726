/*
 * Drives the editor with random input through its windows and enters in a ledger what each Save
 * and Delete did. Each Step handles one thing: it starts an absent editor, checks that it lives,
 * clears whatever box, menu or dialog is in the way, and only then picks an action at random. A
 * Save or a confirmed Delete leaves a Pending, which holds back new actions until Resolve has read
 * the form and Judge has made the entry. endAsked_ separates a wanted end from a crash, and
 * mayBeBusy_ makes the next action wait until the editor is idle.
 */
#include "tests/reliability/editor_soak.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "errorfile/cp1252.h"
#include "errorfile/number_text.h"
#include "recman/btrcall.h"
#include "tests/support/engine_file.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

// A hang is no answer and no change on the screen for this long.
constexpr auto HangAfter = 30s;

std::string LastLines(const std::string& path, std::size_t count) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::string tail;
  // With 20 lines and a count of 12 this starts at index 8; a shorter log starts at 0. The
  // comparison comes first because the unsigned subtraction would wrap.
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
    tail += "\n    " + lines[i];
  return tail;
}

// The values a Save of this form writes, as the editor makes them.
std::optional<RecordImage> SavedImage(const FormText& form, std::int16_t& number) {
  // A number that does not parse, or a name or text that cp1252 cannot hold, gives no image and
  // leaves the caller's number untouched. Judge then enters nothing for that Save.
  const std::optional<std::int16_t> parsed = NumberFromText(form.number);
  const std::optional<std::string> name = cp1252::FromUtf8(form.name);
  const std::optional<std::string> text = cp1252::FromUtf8(form.text);
  if (!parsed || !name || !text) return std::nullopt;
  number = *parsed;
  return ImageOf(*parsed, *name, *text);
}

std::string Joined(const std::vector<std::string>& keys) {
  std::string joined;
  for (const std::string& key : keys)
    joined += (joined.empty() ? "" : " ") + key;
  return joined;
}

std::string NameOf(Field field) {
  switch (field) {
    case Field::Number:
      return "number";
    case Field::Name:
      return "name";
    case Field::Text:
      break;
  }
  return "text";
}

std::string Described(const FormText& form) {
  return "[" + form.number + "|" + form.name.substr(0, 30) + "|" + form.text.substr(0, 30) + "]";
}

}  // namespace

std::optional<FileRecords> ReadFileRecords(const std::string& path) {
  // Another process's write lock or recovery answers for a moment.
  for (int attempt = 0; attempt < 200; ++attempt) {
    // Each attempt opens the file anew and fills a new map, so a walk that broke off leaves
    // nothing behind in the result. The read transaction holds one state of the file for the whole
    // walk while others write. The pauses alone add up to ten seconds before the function gives
    // up.
    testsupport::EngineFile file;
    if (file.Open(path, BTR_MODE_READ_ONLY) == BTR_SUCCESS &&
        testsupport::EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION, BTR_TRANSACTION_READ) ==
            BTR_SUCCESS) {
      FileRecords records;
      const std::int16_t status = file.ForEachRecord([&](std::span<const std::uint8_t> record) {
        RecordImage image(record.begin(), record.end());
        // The record begins with its number, low byte first: 0x2C 0x01 gives 44 + 256 = 300. The
        // step through uint16_t keeps the sign, so 0xFF 0xFF becomes -1.
        const auto number =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(image[0] | (image[1] << 8)));
        records.emplace(number, std::move(image));
        return true;
      });
      testsupport::EngineFile::TransactionCall(BTR_OP_END_TRANSACTION, BTR_TRANSACTION_READ);
      // End of file is the one status that means every record was seen. Any other sends the loop
      // round again, so a partial reading is not taken for the whole file.
      if (status == BTR_END_OF_FILE) return records;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// No editor runs yet after construction; the first Step starts it.
EditorSoak::EditorSoak(e2e::XDesktop& desktop, e2e::XSession& session, Ledger& ledger,
                       std::string program, std::string folder, std::string sharedFile,
                       std::uint32_t seed)
    : desktop_(desktop),
      screen_(desktop, session),
      ledger_(ledger),
      program_(std::move(program)),
      folder_(std::move(folder)),
      sharedFile_(std::move(sharedFile)),
      random_(seed),
      watch_(desktop.Display(), std::chrono::duration_cast<std::chrono::seconds>(HangAfter)),
      clipboards_(HostileClipboards()),
      trace_(std::getenv("VELLUMCRAFT_SOAK_TRACE") != nullptr) {}

EditorSoak::~EditorSoak() = default;

void EditorSoak::Note(const std::string& action, const std::string& kind) {
  // Coverage counts only notes that carry a kind, while the action itself goes into the history
  // either way.
  if (!kind.empty()) ++coverage_[kind];
  lastAction_ = action;
  history_.push_back(action);
  if (history_.size() > 30) history_.pop_front();
  if (trace_) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Prints seconds cut to five digits, then milliseconds: 123456789 ms shows as 23456.789.
    std::fprintf(stderr, "soak %lld.%03lld: %s\n", static_cast<long long>(ms / 1000 % 100000),
                 static_cast<long long>(ms % 1000), action.c_str());
  }
}

void EditorSoak::Start() {
  logs_.push_back(folder_ + "/editor-" + std::to_string(logs_.size()) + ".log");
  // Set before the launch, so a window that never comes is timed from here. Step reports a hang
  // once HangAfter has passed without one.
  mainSeen_ = SoakClock::now();
  editor_ = std::make_unique<EditorProcess>(program_, folder_, desktop_.Display(), logs_.back());
  ++figures_.starts;
  endAsked_ = false;
  // A Pending belongs to the run that was asked for it, so a new run begins without one.
  pending_.reset();
  watch_.Watch(0);
  main_ = screen_.WaitForWindow(editor_->Pid(), "Vellumcraft", HangAfter);
  if (!main_) return;
  mainSeen_ = SoakClock::now();
  watch_.Watch(main_->id);
  OpenShared();
}

void EditorSoak::OpenShared() {
  mayBeBusy_ = true;
  Note("File Open of the shared file");
  screen_.Focus(*main_);
  screen_.Keys({"alt+f", "o"});
  const auto dialog = screen_.WaitForWindow(editor_->Pid(), "File Open", 10s);
  // A dialog that does not come in time is no failure here. mayBeBusy_ stays set, and the
  // following steps deal with whatever the screen shows.
  if (!dialog) return;
  screen_.Focus(*dialog);
  screen_.Keys({"ctrl+a"});
  screen_.Type(std::filesystem::path(sharedFile_).filename().string());
  screen_.Keys({"Return"});
  screen_.WaitUntilGone(editor_->Pid(), dialog->id, 10s);
}

// True only when the main window is there to act on. False has two meanings that callers must keep
// apart: editor_ is empty after an end or a hang, but still set when the process runs without a
// main window.
bool EditorSoak::Alive() {
  if (!editor_) return false;
  const auto problem = [&](const std::string& what) {
    std::string steps;
    for (const std::string& step : history_)
      steps += "\n    " + step;
    // The report is put together before Note is called, because Note replaces lastAction_ and adds
    // to the history quoted here.
    figures_.problems.push_back(what + " after " + lastAction_ + "; the steps before:" + steps +
                                "\n  its last words:" + LastLines(logs_.back(), 12));
    Note(figures_.problems.back());
  };
  if (const std::optional<int> status = editor_->Ended()) {
    // Status 0 alone is not enough: an editor that ends cleanly without having been told to counts
    // as a crash.
    if (*status == 0 && endAsked_) {
      ++figures_.ends;
    } else {
      ++figures_.crashes;
      problem("the editor ended with " + std::to_string(*status));
    }
    editor_.reset();
    return false;
  }
  if (watch_.Hung()) {
    ++figures_.hangs;
    problem("the editor hung");
    editor_->Kill();
    editor_.reset();
    // The next run must not be judged by the window of the one just killed.
    watch_.Watch(0);
    return false;
  }
  const Shown shown = screen_.Look(editor_->Pid());
  // The watch follows a window id, so it has to be moved when the main window comes back under
  // another one.
  if (shown.main && (!main_ || shown.main->id != main_->id)) watch_.Watch(shown.main->id);
  main_ = shown.main;
  if (main_) mainSeen_ = SoakClock::now();
  // No main window: it has not shown yet, or the program is ending.
  if (!main_) std::this_thread::sleep_for(100ms);
  return main_.has_value();
}

void EditorSoak::Step() {
  if (!editor_) {
    Start();
    return;
  }
  // Covers the time without a main window, measured from when one was last seen. The Ended check
  // leaves a finished process to Alive, which sorts it into ends and crashes.
  if (!main_ && !editor_->Ended() && SoakClock::now() - mainSeen_ > HangAfter) {
    // No window for so long: it never came, or an end that does not end.
    ++figures_.hangs;
    figures_.problems.push_back("the editor showed no main window for 30 s after " + lastAction_);
    editor_->Kill();
    editor_.reset();
    // With no form to read, the operation goes into the ledger as unacknowledged: it may or may
    // not have reached the file.
    if (pending_) Judge(*pending_, std::nullopt);
    pending_.reset();
    return;
  }
  if (!Alive()) {
    // While the process still runs without a main window, the Pending is kept, since its outcome
    // may yet be read from the form.
    if (!editor_ || editor_->Ended()) {
      // What it was told may have been done, unacknowledged.
      if (pending_) Judge(*pending_, std::nullopt);
      pending_.reset();
    }
    return;
  }
  const Shown shown = screen_.Look(editor_->Pid());
  // The Validator's box has no owner: the main window goes on taking input
  // while it stands, and a person may well go on there.
  const bool aside = shown.box && shown.box->title == "Validator" && !pending_ && Chance(15);
  if (shown.box && !aside) {
    AnswerBox(*shown.box);
    return;
  }
  if (aside) Note("the Validator's box left standing", "Validator: left standing");
  if (shown.popup) {
    Note("Esc on a menu left open");
    screen_.Keys({"Escape"});
    return;
  }
  if (shown.dialog) {
    AnswerDialog(*shown.dialog);
    return;
  }
  // Comes after boxes, menus and dialogs, since a Save or Delete may ask or report something
  // before the form shows its result.
  if (pending_) {
    Resolve();
    return;
  }
  // A command of the last step may still be at work, in a busy pause:
  // what would be typed now could meet the box it ends with.
  if (mayBeBusy_ && !aside) {
    if (!screen_.WaitUntilIdle(editor_->Pid(), HangAfter)) return;
    mayBeBusy_ = false;
  }
  // The editor is still here to be worked, so an earlier request to end did not take effect.
  // Without this, a later unasked exit with status 0 would pass as a wanted end.
  endAsked_ = false;
  ++figures_.actions;
  const int pick = static_cast<int>(random_() % 100);
  // The first 8 in 100 go to the Records window only while it is open; otherwise they fall through
  // to typing, which then has 30 instead of 22. The limits are cumulative, so Save, from 60 to 69,
  // has 10 in 100.
  if (shown.records && pick < 8) {
    RecordsWindow(*shown.records);
  } else if (pick < 30) {
    TypeIntoField();
  } else if (pick < 38) {
    FieldKeys();
  } else if (pick < 45) {
    Tabs();
  } else if (pick < 60) {
    Button();
  } else if (pick < 70) {
    Save();
  } else if (pick < 88) {
    MenuItem();
  } else {
    Paste();
  }
}

Field EditorSoak::RandomField() {
  // Of ten draws, three go to the number, three to the name and four to the text.
  const int pick = static_cast<int>(random_() % 10);
  return pick < 3 ? Field::Number : pick < 6 ? Field::Name : Field::Text;
}

Place EditorSoak::PlaceOf(Field field) {
  switch (field) {
    case Field::Number:
      return form_places::Number;
    case Field::Name:
      return form_places::Name;
    case Field::Text:
      break;
  }
  return form_places::Text;
}

void EditorSoak::TypeIntoField() {
  const Field field = RandomField();
  const std::string text = TypedText(random_, field);
  // Often over what the field holds, the number most of all.
  const bool over = Chance(field == Field::Number ? 70 : 20);
  Note("typing \"" + text + "\" " + (over ? "over" : "into") + " the " + NameOf(field),
       "typing into the " + NameOf(field));
  screen_.Focus(*main_);
  screen_.Click(*main_, PlaceOf(field));
  if (over) screen_.Keys({"ctrl+a"});
  screen_.Type(text);
}

void EditorSoak::FieldKeys() {
  static const std::vector<std::string> keys = {
      "BackSpace", "Delete",  "Left",   "Right",        "Home",      "End",       "shift+Left",
      "shift+End", "ctrl+z",  "ctrl+a", "ctrl+x",       "ctrl+c",    "ctrl+Left", "Up",
      "Down",      "Page_Up", "Return", "ctrl+shift+z", "shift+Home"};
  const Field field = RandomField();
  std::vector<std::string> chosen;
  for (std::size_t i = 1 + random_() % 4; i > 0; --i)
    chosen.push_back(Pick(keys));
  Note("keys " + Joined(chosen) + " in the " + NameOf(field), "editing keys");
  screen_.Focus(*main_);
  screen_.Click(*main_, PlaceOf(field));
  screen_.Keys(chosen);
}

void EditorSoak::Tabs() {
  std::vector<std::string> chosen;
  for (std::size_t i = 1 + random_() % 4; i > 0; --i)
    chosen.push_back(Chance(60) ? "Tab" : "shift+Tab");
  Note("keys " + Joined(chosen), "Tab and Shift+Tab");
  screen_.Focus(*main_);
  screen_.Keys(chosen);
}

void EditorSoak::Button() {
  mayBeBusy_ = true;
  // Save has its own step, which reads the form around it.
  static const std::vector<Place> places = {form_places::Load, form_places::Clear,
                                            form_places::Next, form_places::Prev};
  static const char* const names[] = {"Load", "Clear", "Next", "Prev"};
  const std::size_t which = random_() % places.size();
  screen_.Focus(*main_);
  if (Chance(50)) {
    Note(std::string(names[which]) + " clicked", std::string(names[which]) + ", clicked");
    screen_.Click(*main_, places[which]);
    return;
  }
  // From the text, Tab goes to Save, then Load, Clear, Next and Prev.
  Note(std::string(names[which]) + " by Tab and space",
       std::string(names[which]) + ", by Tab and space");
  screen_.Click(*main_, form_places::Text);
  // Counted from the text field: Load is index 0 and needs two Tabs, past Save; Prev is index 3
  // and needs five. A changed tab order needs this sum and the order of places changed with it.
  std::vector<std::string> keys(which + 2, "Tab");
  keys.push_back("space");
  screen_.Keys(keys);
}

void EditorSoak::Save() {
  Note("Save");
  Pending pending;
  pending.file = editor_->OpenFile();
  // The form has to be read before the button is pressed, because an accepted Save resets it. If
  // it cannot be read, no Save is made, as there would be nothing to compare the file with.
  pending.before = screen_.ReadForm(editor_->Pid());
  if (!pending.before) {
    ++figures_.unreadForms;
    return;
  }
  ++figures_.saves;
  Note("Save of " + Described(*pending.before) + " to " + pending.file.value_or("no file"));
  // Taken before the first key or click, so the write falls between begin and the end that Judge
  // takes.
  pending.begin = SoakClock::now();
  screen_.Focus(*main_);
  if (Chance(50)) {
    Note("Save clicked", "Save, clicked");
    screen_.Click(*main_, form_places::Save);
  } else {
    Note("Save by Tab and space", "Save, by Tab and space");
    screen_.Click(*main_, form_places::Text);
    screen_.Keys({"Tab", "space"});
  }
  pending_ = std::move(pending);
}

void EditorSoak::Resolve() {
  Pending& pending = *pending_;
  Note(pending.save ? "reading the form after Save" : "reading the form after Delete");
  const std::optional<FormText> after = screen_.ReadForm(editor_->Pid());
  // A box in the way is answered first; the form is read again after it.
  if (!after && ++pending.tries < 5) return;
  Note(after ? "the form shows " + Described(*after) : std::string("the form cannot be read"));
  Judge(pending, after);
  pending_.reset();
}

void EditorSoak::Judge(const Pending& pending, const std::optional<FormText>& after) {
  const auto end = SoakClock::now();
  if (pending.save) {
    // The sign of success is a form that went from filled to reset. One that was reset already
    // looks the same before and after, so it proves nothing.
    const bool acknowledged = after && after->Reset() && !pending.before->Reset();
    std::int16_t number = 0;
    if (pending.file) {
      if (auto image = SavedImage(*pending.before, number)) {
        // Unacknowledged Saves are entered too, because the record may have been written even
        // though the form did not show it.
        ledger_.Add({*pending.file, number, *image, pending.begin, end, acknowledged});
        figures_.savesAcknowledged += acknowledged ? 1 : 0;
      }
    }
    return;
  }
  if (!pending.file || !pending.records) return;
  // Only the editor deletes: what is gone since the question was its doing.
  const std::optional<FileRecords> now = ReadFileRecords(*pending.file);
  std::vector<std::int16_t> gone;
  // If the file cannot be read now, gone stays empty and nothing is entered for this Delete.
  if (now) {
    for (const auto& [number, record] : *pending.records) {
      if (now->count(number) == 0) gone.push_back(number);
    }
  }
  // A reset form vouches for one record only. When two are gone, it cannot tell which was meant,
  // so both are entered as unacknowledged.
  const bool acknowledged = after && after->Reset() && gone.size() == 1;
  for (const std::int16_t number : gone)
    ledger_.Add({*pending.file, number, std::nullopt, pending.begin, end, acknowledged});
  figures_.deletesAcknowledged += acknowledged ? 1 : 0;
  if (gone.size() > 1) {
    // One of the missing records is put down to the Delete and the rest are unexplained: three
    // gone add two.
    figures_.unexplained += static_cast<long>(gone.size()) - 1;
    figures_.problems.push_back(std::to_string(gone.size()) + " records went with one Delete");
  }
}

void EditorSoak::AnswerBox(const e2e::XWindow& box) {
  mayBeBusy_ = true;
  ++figures_.boxes;
  screen_.Focus(box);
  // Esc answers nothing where there is more than one button.
  if (box.title != "Information" && box.title != "Validator" && Chance(10))
    screen_.Keys({"Escape"});
  const int pick = static_cast<int>(random_() % 100);
  std::vector<std::string> keys;
  if (box.title == "BTRIEVE IO ERROR") {
    // The buttons stand Abort, Retry, Ignore, the focus on Abort; none has
    // a letter. Abort ends the program: seldom, and counted as an end.
    const std::string answer = pick < 1 ? "Abort" : pick < 40 ? "Retry" : "Ignore";
    Note(answer, box.title + ": " + answer);
    if (pick < 1) {
      endAsked_ = true;
      keys = {"Return"};
    } else if (pick < 40) {
      keys = {"Tab", "space"};
    } else {
      // Ignore is the last of three buttons, reached from Abort by one step back around the row or
      // two forward.
      keys = Chance(50) ? std::vector<std::string>{"shift+Tab", "space"}
                        : std::vector<std::string>{"Tab", "Tab", "space"};
    }
    // Now and then a letter first, which such a box takes for nothing.
    if (Chance(5)) keys.insert(keys.begin(), Chance(50) ? "r" : "i");
  } else if (box.title == "Information" || box.title == "Validator") {
    static const std::vector<std::string> answers = {"Return", "space", "Escape"};
    keys = {Pick(answers)};
    Note(keys.front() + " to \"" + box.title + "\"", box.title + ": OK");
    if (Chance(5)) keys.insert(keys.begin(), "o");
  } else {
    // Yes or No; Yes first and the default.
    const int yesShare = box.title == "Current Record has Changed" ? 30 : 60;
    const bool yes = pick < yesShare;
    Note(std::string(yes ? "Yes" : "No") + " to \"" + box.title + "\"",
         box.title + (yes ? ": Yes" : ": No"));
    // The records are read before Yes is pressed, so that Judge can find what went missing by
    // comparing. begin is taken after that reading, which can last seconds, to keep the interval
    // close to the deletion. A Pending already there is not overwritten.
    if (yes && box.title == "Delete Record" && !pending_) {
      Pending pending;
      pending.save = false;
      pending.file = editor_->OpenFile();
      if (pending.file) pending.records = ReadFileRecords(*pending.file);
      pending.begin = SoakClock::now();
      pending_ = std::move(pending);
    }
    if (yes) {
      keys = {Chance(50) ? "Return" : "y"};
    } else {
      keys = Chance(50) ? std::vector<std::string>{"n"} : std::vector<std::string>{"Tab", "space"};
    }
  }
  screen_.Keys(keys);
  // A button pressed by its letter goes down for a moment before it acts.
  screen_.WaitUntilGone(editor_->Pid(), box.id, 2s);
}

void EditorSoak::AnswerDialog(const e2e::XWindow& dialog) {
  mayBeBusy_ = true;
  // Rounds are counted per window id, so a dialog opened anew gets its full number of tries.
  if (dialog.id != lastDialog_) {
    lastDialog_ = dialog.id;
    dialogRounds_ = 0;
  }
  Note("in the \"" + dialog.title + "\" dialog");
  screen_.Focus(dialog);
  // A dialog that stays after three answers is left with Esc.
  if (++dialogRounds_ > 3 || Chance(12)) {
    Note("Esc in \"" + dialog.title + "\"", dialog.title + ": Esc");
    screen_.Keys({"Escape"});
    return;
  }
  std::string typed;
  const std::string shared = std::filesystem::path(sharedFile_).filename().string();
  const int pick = static_cast<int>(random_() % 100);
  if (dialog.title == "Find") {
    static const std::vector<std::string> finds = {"W0_", "W1_", "errfile", "caf\xC3\xA9", "zz"};
    typed = pick < 60 ? Pick(finds) : TypedText(random_, Field::Name);
  } else if (dialog.title == "File New") {
    if (pick < 45) {
      typed = shared;  // exists: refused
    } else if (pick < 90) {
      typed = "S" + std::to_string(made_.size() + 1) + ".ERR";
      // Noted when typed, not when the editor has made the file. The count also gives the next
      // name: S1.ERR, then S2.ERR.
      made_.push_back(folder_ + "/" + typed);
    } else {
      typed = std::string(90, 'L') + ".ERR";
    }
  } else {
    // As long as no name has been made up, each pick lands here, so Pick never gets an empty list:
    // below 70 the shared file is typed, otherwise a missing one. Later only picks below 60 come
    // here.
    if (pick < 60 || made_.empty()) {
      typed = pick < 70 ? shared : "missing.ERR";
    } else if (pick < 75) {
      typed = std::filesystem::path(Pick(made_)).filename().string();
    } else if (pick < 85) {
      typed = "*.ERR";
    } else if (pick < 92) {
      typed = std::string(90, 'L') + ".ERR";
    } else {
      typed = "missing.ERR";
    }
  }
  Note("\"" + typed + "\" typed in \"" + dialog.title + "\"", dialog.title + ": a name typed");
  screen_.Keys({"ctrl+a"});
  screen_.Type(typed);
  screen_.Keys({"Return"});
  screen_.WaitUntilGone(editor_->Pid(), dialog.id, 2s);
}

void EditorSoak::ChooseMenuItem(const Menu& menu, int item, const char* letter) {
  screen_.Focus(*main_);
  if (Chance(50)) {
    screen_.Click(*main_, menu.title);
    // The click height grows by one item height per entry; File Exit, item 3, is clicked two
    // pixels lower than that.
    screen_.Click(*main_, {menu.itemX, 29 + item * form_places::MenuItemHeight +
                                           (menu.key[0] == 'f' && item == 3 ? 2 : 0)});
    return;
  }
  std::vector<std::string> keys{"alt+" + std::string(menu.key)};
  if (letter != nullptr && Chance(60)) {
    keys.emplace_back(letter);
  } else {
    // The open menu starts on its first item, so item 2 takes two Downs and then Return.
    for (int i = 0; i < item; ++i)
      keys.emplace_back("Down");
    keys.emplace_back("Return");
  }
  screen_.Keys(keys);
}

void EditorSoak::MenuItem() {
  mayBeBusy_ = true;
  const struct {
    const Menu* menu;
    int item;
    const char* letter;  // none where two items share one
    const char* name;
    int weight;
  } items[] = {
      {&FileMenu, 0, "n", "File New", 4},         {&FileMenu, 1, "o", "File Open", 12},
      {&FileMenu, 2, "c", "File Close", 3},       {&FileMenu, 3, "x", "File Exit", 2},
      {&EditMenu, 0, nullptr, "Edit Cut", 8},     {&EditMenu, 1, nullptr, "Edit Copy", 8},
      {&EditMenu, 2, "p", "Edit Paste", 8},       {&RecordsMenu, 0, "l", "Records List", 10},
      {&RecordsMenu, 1, "f", "Records Find", 10}, {&RecordsMenu, 2, "d", "Records Delete", 12},
  };
  int total = 0;
  for (const auto& item : items)
    total += item.weight;
  int pick = static_cast<int>(random_() % static_cast<unsigned>(total));
  for (const auto& item : items) {
    // Takes off each weight in turn until the pick falls below zero, so an item comes up in
    // proportion to its weight. A pick of 17 goes to 13, 1 and then -2, which is File Close.
    if ((pick -= item.weight) >= 0) continue;
    Note(item.name, item.name);
    if (item.menu == &EditMenu) {
      // The Edit commands act on the field that last had the focus.
      screen_.Focus(*main_);
      screen_.Click(*main_, PlaceOf(RandomField()));
    }
    // Set before the item is chosen, as the process may be gone by the next look.
    if (item.menu == &FileMenu && item.item == 3) endAsked_ = true;
    ChooseMenuItem(*item.menu, item.item, item.letter);
    return;
  }
}

void EditorSoak::Paste() {
  mayBeBusy_ = true;
  const ClipboardContent& content = Pick(clipboards_);
  const int method = static_cast<int>(random_() % 4);
  // The primary selection needs an owner with content. Method 3 with empty content therefore falls
  // through to the menu's Paste, like method 2.
  const bool primary = method == 3 && !content.bytes.empty();
  Note("a paste of " + content.label, "paste of " + content.label);
  ++figures_.pastes;
  // xclip in the foreground (-quiet), its chatter on standard error dropped.
  std::vector<std::string> args = {
      "-c",         "exec \"$0\" \"$@\" 2>/dev/null", testsupport::FindOnPath("xclip"), "-quiet",
      "-selection", primary ? "primary" : "clipboard"};
  // With -loops 1 xclip answers a single request and exits, so a second request finds no owner.
  if (content.answersOnce) args.insert(args.end(), {"-loops", "1"});
  if (!content.target.empty()) args.insert(args.end(), {"-t", content.target});
  // The former owner goes first, so that content without bytes really meets a clipboard nobody
  // owns.
  clipboardOwner_.reset();
  if (content.bytes.empty()) {
    // Nobody owns the clipboard.
    screen_.Session().DropClipboard();
  } else {
    clipboardOwner_ = std::make_unique<testsupport::LineChild>(
        "/bin/sh", args, testsupport::ChildSetting::Exactly({"DISPLAY=" + desktop_.Display()}));
    clipboardOwner_->Send(content.bytes);
    // xclip reads up to the end of its input before it takes the selection, so the input has to be
    // closed.
    clipboardOwner_->CloseInput();
    // xclip owns the selection once it has read its input.
    std::this_thread::sleep_for(100ms);
  }
  const Field field = RandomField();
  screen_.Focus(*main_);
  if (primary) {
    // The middle button pastes the primary selection in X, with no key or menu involved.
    screen_.Click(*main_, PlaceOf(field), 2);
    return;
  }
  screen_.Click(*main_, PlaceOf(field));
  if (method == 0) {
    screen_.Keys({"ctrl+v"});
  } else if (method == 1) {
    screen_.Keys({"shift+Insert"});
  } else {
    ChooseMenuItem(EditMenu, 2, "p");
  }
}

void EditorSoak::RecordsWindow(const e2e::XWindow& records) {
  mayBeBusy_ = true;
  static const std::vector<std::vector<std::string>> keys = {
      {"Down"}, {"Up"}, {"Page_Down"}, {"End"}, {"Return"}, {"Escape"}, {"ctrl+a", "BackSpace"}};
  Note("in the Records window", "Records window");
  screen_.Focus(records);
  if (Chance(30)) {
    screen_.Type(Chance(50) ? std::to_string(random_() % 160)
                            : "W" + std::to_string(random_() % 2));
  } else {
    screen_.Keys(Pick(keys));
  }
}

// Brings the editor to an end of its own accord within 40 rounds, each of which clears one
// obstacle or asks for the exit. An outstanding Save or Delete is resolved before File Exit is
// sent, as the form is gone afterwards.
void EditorSoak::Finish() {
  for (int step = 0; editor_ && step < 40; ++step) {
    if (!Alive()) break;
    const Shown shown = screen_.Look(editor_->Pid());
    if (shown.box) {
      screen_.Focus(*shown.box);
      // The last answers end things: No to a question, Ignore to a report.
      screen_.Keys({shown.box->title == "BTRIEVE IO ERROR" ? "i" : "n"});
      if (shown.box->title == "Current Record has Changed") endAsked_ = true;
      continue;
    }
    if (shown.dialog) {
      screen_.Focus(*shown.dialog);
      screen_.Keys({"Escape"});
      continue;
    }
    if (pending_) {
      Resolve();
      continue;
    }
    if (shown.popup) {
      screen_.Keys({"Escape"});
      continue;
    }
    Note("File Exit at the end");
    endAsked_ = true;
    screen_.Focus(*main_);
    screen_.Keys({"alt+f", "x"});
    // When the process has ended, Alive counts the end and drops editor_. When it has not, the
    // loop looks again, since the exit may have brought up a question.
    if (editor_->WaitFor(3000)) {
      Alive();
      break;
    }
  }
  clipboardOwner_.reset();
}

}  // namespace reliability
