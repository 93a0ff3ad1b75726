/*
 * Tells the editor's windows apart by process id and title, drives them with focus, keys, typing
 * and clicks, and reads its form through the clipboard. Each look takes a new list from the
 * session, so nothing about the windows is kept between calls. ReadForm builds on the rest: it
 * waits for idle, looks up the main window, then copies one field after another. Input sent
 * through Keys, Type and Click adds to inputs_; the probing keys and clicks of WaitUntilIdle and
 * ReadField go straight to desktop_ and stay out of that count.
 */
#include "tests/reliability/soak_desktop.h"

#include <algorithm>
#include <set>
#include <thread>

#include "tests/support/run_program.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

// Look knows a message box by these titles alone. A box under another title would not be reported
// as one, so it would not end the waits below.
const std::set<std::string>& BoxTitles() {
  static const std::set<std::string> titles = {
      "BTRIEVE IO ERROR",      "Current Record has Changed",
      "Record Already Exists", "Delete Record",
      "Information",           "Validator"};
  return titles;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a character counts once
// whatever its length: for C3 A9 the first byte is counted and A9, which masks to 0x80, is not.
long Characters(const std::string& utf8) {
  return std::count_if(utf8.begin(), utf8.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

}  // namespace

SoakDesktop::SoakDesktop(e2e::XDesktop& desktop, e2e::XSession& session)
    : desktop_(desktop), session_(session), xclip_(testsupport::FindOnPath("xclip")) {}

// Sorts one listing of the windows into their kinds. Where two of the process's windows fall under
// the same kind, the later one in the list replaces the earlier.
Shown SoakDesktop::Look(int pid) {
  Shown shown;
  for (const e2e::XWindow& window : session_.VisibleWindows()) {
    if (window.pid != pid) continue;
    // Tested before the titles, so a popup is never taken for a main window, box or dialog,
    // whatever its title.
    if (window.overrideRedirect) {
      shown.popup = true;
    } else if (window.title == "Vellumcraft") {
      shown.main = window;
    } else if (BoxTitles().count(window.title) != 0) {
      shown.box = window;  // stacked bottom to top: the last is on top
    } else if (window.title == "File New" || window.title == "File Open" ||
               window.title == "Find") {
      shown.dialog = window;
    } else if (window.title == "Records") {
      shown.records = window;
    }
  }
  return shown;
}

std::optional<e2e::XWindow> SoakDesktop::WaitForWindow(int pid, const std::string& title,
                                                       std::chrono::milliseconds timeout) {
  // With a timeout of zero the loop may not run at all, and the answer is none without a look at
  // the windows.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const e2e::XWindow& window : session_.VisibleWindows()) {
      if (window.pid == pid && window.title == title) return window;
    }
    // A box ends the wait early, except when the main window itself is awaited. The titles are
    // compared first, so a box already listed under the wanted title is returned and does not
    // count as being in the way.
    if (title != "Vellumcraft" && Look(pid).box) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

// Gone means missing from the visible windows. Both id and process must match, since X can give a
// freed id to another client's window.
bool SoakDesktop::WaitUntilGone(int pid, std::uint32_t window, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<e2e::XWindow> windows = session_.VisibleWindows();
    if (std::none_of(windows.begin(), windows.end(), [&](const e2e::XWindow& shown) {
          return shown.pid == pid && shown.id == window;
        }))
      return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Waits up to 2 s for the answer but does not report its absence; a caller that has to know asks
// Answers.
void SoakDesktop::Focus(const e2e::XWindow& window) {
  session_.Focus(window.id);
  // The program hears of the focus before any key that follows.
  session_.Ping(window.id, 2s);
}

bool SoakDesktop::Answers(const e2e::XWindow& window, std::chrono::milliseconds timeout) {
  return session_.Ping(window.id, timeout);
}

void SoakDesktop::Keys(const std::vector<std::string>& keys) {
  // A chord such as "ctrl+a" is one entry and counts as one input.
  inputs_ += static_cast<long>(keys.size());
  desktop_.Keys(keys);
}

void SoakDesktop::Type(const std::string& utf8) {
  inputs_ += Characters(utf8);
  desktop_.Type(utf8);
}

void SoakDesktop::Click(const e2e::XWindow& window, Place place, int button) {
  ++inputs_;
  desktop_.Click(session_.Id(window.id), place.x, place.y, button);
}

bool SoakDesktop::WaitUntilIdle(int pid, std::chrono::milliseconds timeout) {
  // A box or a dialog of its own stands in the way of the main window's keys.
  const Shown before = Look(pid);
  // Nothing is sent in these cases: the alt key would go to the wrong window, and no menu would
  // show that the editor is idle.
  if (!before.main || before.box || before.dialog) return false;
  Focus(*before.main);
  // A key is input: in a busy pause it waits with the rest, and the menu
  // opens only once everything before it has been taken in.
  desktop_.Keys({"alt+" + std::string(EditMenu.key)});
  // The timeout covers only the wait for the menu. Focus before it may take 2 s, and closing the
  // menu and the last answer 5 s each, so ReadForm's 30 s can grow to about 42 s.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const Shown now = Look(pid);
    // Input sent earlier may raise a box or dialog only now, so this is checked on each round and
    // before the popup.
    if (now.box || now.dialog || !now.main) return false;
    if (now.popup) {
      desktop_.Keys({"Escape"});
      // The second Escape has to come after the menu has closed. If the popup is still there after
      // 5 s it is sent all the same, and the ping below decides the result.
      const auto closing = std::chrono::steady_clock::now() + 5s;
      while (Look(pid).popup && std::chrono::steady_clock::now() < closing)
        std::this_thread::sleep_for(10ms);
      // Esc leaves the menu bar itself active; a second leaves it.
      desktop_.Keys({"Escape"});
      return Answers(*now.main, 5s);
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

std::optional<std::string> SoakDesktop::ReadField(const e2e::XWindow& main, Place place) {
  // Owned by this client until the field's copy takes it: an empty field
  // copies nothing and leaves it so.
  session_.OwnClipboard();
  // The click puts the focus into the field, so that the select-all and the copy that follow act
  // on it.
  desktop_.Click(session_.Id(main.id), place.x, place.y, 1);
  desktop_.Keys({"ctrl+a", "ctrl+c"});
  // The keys are only sent by now. The answer shows that the editor has got past them; asking
  // about the clipboard sooner could find it still owned here and take a filled field for an empty
  // one.
  if (!Answers(main, 5s)) return std::nullopt;
  if (session_.OwnsClipboard()) {
    session_.DropClipboard();
    return std::string();
  }
  // The timeout program ends an xclip that gets no reply, and its exit status is then not zero, so
  // a stuck clipboard gives no value and does not hang the soak.
  const testsupport::ProgramResult copied = testsupport::RunProgram(
      {"/usr/bin/timeout", "5", xclip_, "-o", "-selection", "clipboard"}, "",
      testsupport::ChildSetting::Exactly({"DISPLAY=" + desktop_.Display()}));
  if (copied.exitStatus != 0) return std::nullopt;
  return copied.out;
}

std::optional<FormText> SoakDesktop::ReadForm(int pid) {
  if (!WaitUntilIdle(pid, 30s)) return std::nullopt;
  // Looked up again, since the window may have closed after the wait ended.
  const std::optional<e2e::XWindow> main = Look(pid).main;
  if (!main) return std::nullopt;
  FormText form;
  const struct {
    Place place;
    std::string* value;
  } fields[] = {{form_places::Number, &form.number},
                {form_places::Name, &form.name},
                {form_places::Text, &form.text}};
  for (const auto& field : fields) {
    std::optional<std::string> value = ReadField(*main, field.place);
    // Checked after each field: a box that comes up midway may have taken the click or the keys,
    // so the whole form is given up and never returned half read.
    if (!value || Look(pid).box) return std::nullopt;
    *field.value = std::move(*value);
  }
  return form;
}

}  // namespace reliability
