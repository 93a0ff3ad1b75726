// The Records window where people feel it: a Save while the window is
// open, against the same Save without it; the window's opening on the
// largest file (the command to the window shown and painted with its
// first rows; the rest come in while the user reads them, and
// WindowList times the whole list), against the plainest Qt list of the
// same rows (stock_list.h) made in the same process, which shows them all
// at once; and the peak memory of the editor showing the whole list,
// against the program qt_list_anchor showing that list, both on the
// virtual display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <variant>

#include "app/editor_window.h"
#include "app/file_chooser.h"
#include "app/form_ids.h"
#include "app/record_list_window.h"
#include "cannot_run.h"
#include "desktop.h"
#include "environment.h"
#include "stock_list.h"
#include "window_session.h"

namespace bench {
namespace {

void WindowSaveWithList(benchmark::State& state) {
  TimedSaves(state, true);
}

// Records > List on the largest file, timed to the window shown with its
// first rows or, whole, to the list of every row, as the user waits for it.
void TimedList(benchmark::State& state, bool whole) {
  const std::unique_ptr<EditorWindow> window = WindowOn(state, ReadFile());
  if (!window) return;
  const int boxes = BoxesShown();
  for (auto _ : state) {
    const auto start = Clock::now();
    window->MenuCommand(MenuId::RecordsList);
    QApplication::processEvents();
    // The rest come in between the turns of the event loop.
    while (whole && window->ListBeingRead())
      QApplication::processEvents();
    state.SetIterationTime(SecondsSince(start));
    while (window->ListBeingRead())
      QApplication::processEvents();
    RecordListWindow* list = window->RecordList();
    if (list == nullptr || !list->isVisible() || list->RowCount() != 65536) {
      state.SkipWithError("the list is not whole");
      break;
    }
    list->close();
    QApplication::processEvents();
  }
  if (BoxesShown() != boxes) state.SkipWithError("the list asked or reported");
}

void WindowList(benchmark::State& state) {
  TimedList(state, true);
}

void WindowListOpen(benchmark::State& state) {
  TimedList(state, false);
}

void WindowListQt(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::unique_ptr<QWidget> list = StockListOf(ReadFile());
    if (!list) {
      state.SkipWithError("the file could not be read");
      break;
    }
    list->show();
    QApplication::processEvents();
    state.SetIterationTime(SecondsSince(start));
    if (StockListRows(*list) != 65536) {
      state.SkipWithError("the list is not whole");
      break;
    }
  }
}

void PeakWithList(benchmark::State& state, bool editor) {
  Desktop& desktop = Desktop::Get();
  if (!desktop.Running()) {
    CannotRun(state, "no Xvfb (scripts/install-deps)");
    return;
  }
  const std::string& file = ReadFile();
  if (file.size() > FileChooser::MaxPathLength) {
    CannotRun(state, "the path of the benchmark files is longer than File Open takes (" +
                         std::to_string(FileChooser::MaxPathLength) +
                         " characters): set VELLUMCRAFT_BENCH_DIR to a shorter folder");
    return;
  }
  for (auto _ : state) {
    const std::variant<long, std::string> peak =
        editor ? desktop.OpenAndList(file) : desktop.ShowList(VELLUMCRAFT_QT_LIST_ANCHOR, file);
    if (const auto* failure = std::get_if<std::string>(&peak)) {
      state.SkipWithError(failure->c_str());
      break;
    }
    state.SetIterationTime(1);
    state.counters["image_peak_kib"] = static_cast<double>(std::get<long>(peak));
  }
}

void EditorListPeak(benchmark::State& state) {
  PeakWithList(state, true);
}

void QtListPeak(benchmark::State& state) {
  PeakWithList(state, false);
}

BENCHMARK(WindowSaveWithList)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowList)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowListOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowListQt)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(EditorListPeak)->Iterations(1)->Repetitions(5)->UseManualTime();
BENCHMARK(QtListPeak)->Iterations(1)->Repetitions(5)->UseManualTime();

}  // namespace
}  // namespace bench
