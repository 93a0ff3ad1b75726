// The editor and its Qt anchor as whole programs on a virtual display, each
// run as a person works it: started, worked from the keyboard, closed by
// the window's close button, with a home of its own so that no desktop
// setting of the machine's user plays a part. One for the whole run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/timed_child.h"
#include "x_server.h"

namespace bench {

class Desktop {
 public:
  // Starts each program once: its first start fills the caches of the file
  // system and of fontconfig, and the runs measured come after.
  Desktop();

  // The desktop of the running benchmarks, made on first use.
  static Desktop& Get();

  bool Running() const { return server_.Running(); }

  // Spawns program, waits for its window, asks the window to close and
  // waits for the exit. None when any step fails.
  std::optional<testsupport::ChildResult> Start(const std::string& program);

  // Spawns argv, opens file through File > Open, types number into the form
  // and presses Load; once the text field shows the record, closes the
  // window. The peak of the program's image, or the step that failed.
  std::variant<long, std::string> OpenAndShow(const std::vector<std::string>& argv,
                                              const std::string& file, std::int16_t number);

  // How much of the busy series BusySave measures.
  static constexpr std::chrono::seconds PauseMeasured{20};

  // Starts the editor on file, types a new record, and presses Save while
  // hold() keeps the file busy, so that the editor tries five times, five
  // seconds apart; once it reports the failure, release() and Abort. The
  // processor time the editor took in PauseMeasured of its waiting, or the
  // step that failed.
  std::variant<double, std::string> BusySave(const std::string& file, std::int16_t number,
                                             const std::function<bool()>& hold,
                                             const std::function<void()>& release);

 private:
  std::vector<std::string> ChildEnvironment() const;
  // File > Open, the name typed, Return; an empty answer when it is open.
  std::string OpenThroughDialog(const testsupport::TimedChild& child, unsigned long window,
                                const std::string& file);
  // The started program's main window once the file is open through File
  // Open and number typed into the number field, which keeps the focus; or
  // what failed.
  std::variant<unsigned long, std::string> ShowFileWithNumber(const testsupport::TimedChild& child,
                                                              const std::string& file,
                                                              std::int16_t number);
  std::optional<testsupport::ChildResult> Close(testsupport::TimedChild& child,
                                                unsigned long window);

  XServer server_;
  std::string home_;
};

}  // namespace bench
