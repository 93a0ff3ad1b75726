/*
 * Drives GUI programs on the virtual display with synthetic keys and turns a run into one figure
 * or a text naming the step that failed. OpenAndShow and BusySave both spawn a child, have
 * ShowFileWithNumber open the file and type the number, then move on by counted Tabs, so they
 * depend on the form's tab order. Waits for windows to appear or go separate the groups of keys,
 * because a key sent too early would miss its window. The child is a local object, so an early
 * return also destroys it.
 */
#include "desktop.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "environment.h"

namespace bench {

using testsupport::ChildResult;
using testsupport::TimedChild;
using namespace std::chrono_literals;

Desktop::Desktop() : home_(Environment::Get().Files().PathOf("home")) {
  std::filesystem::create_directories(home_);
  // XDG_RUNTIME_DIR points here as well, and the XDG specification wants that directory open to
  // its owner alone.
  chmod(home_.c_str(), 0700);
  Start(VELLUMCRAFT_EDITOR);
  Start(VELLUMCRAFT_QT_ANCHOR);
}

Desktop& Desktop::Get() {
  // Environment keeps the object under this name, so later calls find it and skip the
  // constructor's two program starts.
  return Environment::Get().Keep<Desktop>("desktop", [] { return std::make_shared<Desktop>(); });
}

std::vector<std::string> Desktop::ChildEnvironment() const {
  return {
      "PATH=/usr/bin:/bin",        "HOME=" + home_,       "XDG_RUNTIME_DIR=" + home_,
      "DISPLAY=" + server_.Name(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8",
  };
}

std::optional<ChildResult> Desktop::Close(TimedChild& child, unsigned long window) {
  server_.RequestClose(window);
  std::optional<ChildResult> result = child.Wait(30s);
  // A program that exits with an error counts as failed just like one that outlasts the wait, so
  // its figures are never used.
  if (!result || result->exitStatus != 0) return std::nullopt;
  return result;
}

std::optional<ChildResult> Desktop::Start(const std::string& program) {
  TimedChild child({program}, ChildEnvironment(), home_);
  if (!child.Started()) return std::nullopt;
  const std::optional<unsigned long> window = server_.WaitForMap(child.Pid(), 30s);
  if (!window) return std::nullopt;
  return Close(child, *window);
}

std::string Desktop::OpenThroughDialog(const TimedChild& child, unsigned long window,
                                       const std::string& file) {
  // Alt+F opens the menu and o picks the entry; the 40 ms between keys give the menu time to
  // appear.
  if (!server_.Input(window, {"key", "--delay", "40", "alt+f", "o"})) return "no xdotool";
  const std::optional<unsigned long> dialog = server_.WaitForMap(child.Pid(), 30s, "File Open");
  if (!dialog) return "the File Open dialog did not show";
  // xdotool's type takes the rest of its command line as the text.
  if (!server_.Input(*dialog, {"type", "--delay", "10", file}) ||
      !server_.Input(*dialog, {"key", "Return"}))
    return "the keys did not reach the File Open dialog";
  // The caller's next keys are meant for the main window, so the dialog has to be gone before they
  // are sent.
  if (!server_.WaitForUnmap(*dialog, 30s)) return "the File Open dialog did not take the file";
  return "";
}

std::variant<unsigned long, std::string> Desktop::ShowFileWithNumber(const TimedChild& child,
                                                                     const std::string& file,
                                                                     std::int16_t number) {
  const std::optional<unsigned long> window = server_.WaitForMap(child.Pid(), 30s, "Vellumcraft");
  if (!window) return "the main window did not show";
  if (std::string failed = OpenThroughDialog(child, *window, file); !failed.empty()) return failed;
  // No field has the focus: the first Tab goes to the number.
  if (!server_.Input(*window, {"key", "Tab"}) ||
      !server_.Input(*window, {"type", std::to_string(number)}))
    return "the keys did not reach the window";
  return *window;
}

std::variant<long, std::string> Desktop::OpenAndShow(const std::vector<std::string>& argv,
                                                     const std::string& file, std::int16_t number) {
  TimedChild child(argv, ChildEnvironment(), home_);
  if (!child.Started()) return "the program did not start";
  const std::variant<unsigned long, std::string> shown = ShowFileWithNumber(child, file, number);
  if (const auto* failure = std::get_if<std::string>(&shown)) return *failure;
  const unsigned long* window = std::get_if<unsigned long>(&shown);
  // Load is four Tabs on from the number.
  if (!server_.Input(*window, {"key", "--delay", "40", "Tab", "Tab", "Tab", "Tab", "space"}))
    return "the keys did not reach the window";
  // Inside the text field, whatever the menu bar's height.
  if (!server_.WaitForInk(*window, 125, 115, 490, 215, 30s)) return "the record did not show";
  // Read while the program is still up; the larger of this and the figure taken at exit is
  // returned, so 41,000 and 40,500 give 41,000.
  const long peak = child.ImagePeakKiB();
  const std::optional<ChildResult> run = Close(child, *window);
  if (!run) return "the program did not exit when its window was closed";
  return std::max(peak, run->imagePeakKiB);
}

std::variant<double, std::string> Desktop::BusySave(const std::string& file, std::int16_t number,
                                                    const std::function<bool()>& hold,
                                                    const std::function<void()>& release) {
  TimedChild child({VELLUMCRAFT_EDITOR}, ChildEnvironment(), home_);
  if (!child.Started()) return "the editor did not start";
  const std::variant<unsigned long, std::string> shown = ShowFileWithNumber(child, file, number);
  if (const auto* failure = std::get_if<std::string>(&shown)) return *failure;
  const unsigned long* window = std::get_if<unsigned long>(&shown);
  // The focus is still on the number, so one Tab reaches the name. Save is two further on, three
  // from the number and one short of Load.
  if (!server_.Input(*window, {"key", "Tab"}) || !server_.Input(*window, {"type", "busy"}))
    return "the keys did not reach the window";
  // Taken only now, so that opening the file and typing meet no lock.
  if (!hold()) return "the file could not be kept busy";
  // From the name, past the text, to Save; measured from a second after it
  // for the 20 seconds before the report, the waits alone.
  const bool pressed = server_.Input(*window, {"key", "--delay", "40", "Tab", "Tab", "space"});
  std::this_thread::sleep_for(1s);
  // The difference of two readings leaves out start-up and typing: 0.80 before and 1.05 after give
  // 0.25. With tries at 0, 5, 10, 15 and 20 seconds, the span from 1 to 21 holds the last four and
  // ends before the report at 25.
  const double before = child.CpuSeconds();
  std::this_thread::sleep_for(PauseMeasured);
  const double cpu = child.CpuSeconds() - before;
  // If the keys failed, this is empty without a wait, and release() still runs before the error
  // return.
  const std::optional<unsigned long> report =
      pressed ? server_.WaitForMap(child.Pid(), 60s, "BTRIEVE IO ERROR") : std::nullopt;
  release();
  if (!report) return "the editor did not report the busy file";
  // Abort, the box's first button, ends the editor at once.
  if (!server_.Input(*report, {"key", "Return"})) return "the keys did not reach the report";
  const std::optional<ChildResult> run = child.Wait(30s);
  if (!run || run->exitStatus != 0) return "the editor did not end on Abort";
  return cpu;
}

}  // namespace bench
