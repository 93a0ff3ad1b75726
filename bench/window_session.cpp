/*
 * Opens a real editor window for a benchmark, drives it through its own commands and times its
 * saves. WindowOn installs the automatic answers to message boxes, checks that the file is closed
 * and opens it through a chooser that already knows the path. Boxes are counted over the whole
 * run, so a caller notes BoxesShown before its loop and compares it afterwards; a difference means
 * that a command asked or reported something.
 */
#include "window_session.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "app/editor_window.h"
#include "app/file_chooser.h"
#include "app/form_ids.h"
#include "app/record_list_window.h"
#include "app/tab_edit.h"
#include "cannot_run.h"
#include "environment.h"
#include "error_records.h"
#include "file_state.h"
#include "platform/platform.h"
#include "recfile/record_file.h"
#include "recman/btrcall.h"

namespace bench {
namespace {

// Stands in for the file dialog, so OpenFileCommand gets its path at once instead of waiting for a
// person.
class FixedChooser : public FileChooser {
 public:
  explicit FixedChooser(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> Choose(QWidget*, const QString&, const QString&, Purpose) override {
    return path_;
  }

 private:
  std::string path_;
};

// The answering function captures this, so a Boxes must stay at its address while scope lives; it
// is therefore created in place and shared by pointer.
struct Boxes {
  int shown = 0;
  platform::ScopedServices scope{{
      [this](QWidget*, const std::string&, const std::string& caption, unsigned) {
        ++shown;
        // An I/O error is answered with Ignore and any other box with No, so that a question is
        // declined rather than acted on.
        return caption == "BTRIEVE IO ERROR" ? platform::IDIGNORE : platform::IDNO;
      },
      {},
      {},
      [](int) {},
  }};
};

Boxes& TheBoxes() {
  return Environment::Get().Keep<Boxes>("boxes", [] { return std::make_shared<Boxes>(); });
}

}  // namespace

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int BoxesShown() {
  return TheBoxes().shown;
}

std::unique_ptr<EditorWindow> WindowOn(benchmark::State& state, const std::string& path) {
  // Called for its effect: the answers must be in place before opening the window can show a box.
  TheBoxes();
  if (!ClosedFile(path)) {
    CannotRun(state, "the file was left open by an earlier benchmark");
    return nullptr;
  }
  auto window = std::make_unique<EditorWindow>(
      QStringLiteral("Vellumcraft"), std::make_unique<FixedChooser>(BenchFiles::ShortName(path)));
  window->show();
  window->OpenFileCommand();
  QApplication::processEvents();
  if (window->File() == nullptr || window->File()->GetStatus() != BTR_SUCCESS) {
    CannotRun(state, "the window did not open " + path);
    return nullptr;
  }
  return window;
}

void Click(EditorWindow& window, int id) {
  // The cast is unchecked, so id must name a push button. click() emits its signal before
  // returning, which lets the caller stop the clock right after it.
  static_cast<QPushButton*>(window.Control(id))->click();
}

void TimedSaves(benchmark::State& state, bool withList) {
  // Lives outside the block below, whose end closes the window and its file before FreeAgain
  // deletes the saved records.
  int number = 0;
  {
    const std::unique_ptr<EditorWindow> window =
        WindowOn(state, Environment::Get().Files().Writes());
    if (!window) return;
    if (withList) {
      window->MenuCommand(MenuId::RecordsList);
      // Waits until the list has been read, so that this work does not fall into the first timed
      // saves.
      do {
        QApplication::processEvents();
      } while (window->ListBeingRead());
      if (window->RecordList() == nullptr || !window->RecordList()->isVisible()) {
        CannotRun(state, "the Records window did not show");
        return;
      }
    }
    // Taken after opening, so boxes shown earlier are not blamed on the saves.
    const int boxes = BoxesShown();
    for (auto _ : state) {
      // Counted up before the save is tried: if the save of number 3 fails, FreeAgain is still
      // given 4 and covers it.
      const auto n = static_cast<std::int16_t>(number++);
      window->NumberField()->setText(QString::number(n));
      window->NameField()->setText(QString::fromStdString(NameOf(n)));
      window->TextField()->setPlainText(QString::fromStdString(TextOf(n)));
      const auto start = Clock::now();
      Click(*window, ControlId::SaveButton);
      state.SetIterationTime(SecondsSince(start));
      QApplication::processEvents();
      // A good save leaves the form on a new record, so a form still on the old one counts as a
      // failure even with a good status.
      if (window->File()->GetStatus() != BTR_SUCCESS || !window->IsNewRecord()) {
        state.SkipWithError("a save failed");
        break;
      }
    }
    if (BoxesShown() != boxes) state.SkipWithError("a save asked or reported");
  }
  if (!Environment::Get().Files().FreeAgain(number)) state.SkipWithError("delete failed");
}

const std::string& ReadFile() {
  return Environment::Get().Files().Reads(65536);
}

}  // namespace bench
