// The editor's Load, Save and Next at the window level: a real EditorWindow
// shown on the offscreen platform, its buttons clicked. Load and Next
// against stock Qt doing the same (the same BTRCALL, then the record shown
// in stock fields of the same sizes), Save against the BTRCALL calls it
// makes, on the same file. Only the command is timed: what the user types
// before it is not. Each benchmark opens its own window and closes it, and
// its file, when it ends.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <filesystem>
#include <random>

#include "app/editor_window.h"
#include "app/file_chooser.h"
#include "app/form_ids.h"
#include "app/record_list_window.h"
#include "app/tab_edit.h"
#include "environment.h"
#include "error_records.h"
#include "platform/platform.h"
#include "recfile/record_file.h"
#include "recman/btrcall.h"
#include "tests/support/engine_file.h"
#include "window_session.h"

namespace bench {
namespace {

using testsupport::EngineFile;

// The highest number the form takes.
constexpr int FormMaximum = 5000;
// Next starts again from the first number before it gets near the end.
constexpr int StepLimit = 30000;
constexpr int Saves = 100;

// Stock Qt showing a record as Load and Next do: two line fields and a
// text field of the editor's sizes, in a shown window.
class StockForm {
 public:
  StockForm() {
    window_.resize(655, 470);
    number_->setGeometry(120, 10, 70, 24);
    name_->setGeometry(120, 50, 500, 24);
    text_->setGeometry(120, 90, 500, 240);
    window_.show();
    QApplication::processEvents();
  }

  QLineEdit& Number() { return *number_; }
  void Show(const RecordBytes& bytes) {
    const ErrorRecord record = ErrorRecord::Read(bytes);
    number_->setText(QString::number(record.Number));
    name_->setText(QString::fromLatin1(record.Name));
    text_->setPlainText(QString::fromLatin1(record.Text));
  }

 private:
  QWidget window_;
  QLineEdit* number_ = new QLineEdit(&window_);
  QLineEdit* name_ = new QLineEdit(&window_);
  QTextEdit* text_ = new QTextEdit(&window_);
};

std::vector<QString> LoadNumbers() {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, FormMaximum);
  std::vector<QString> numbers(1024);
  for (auto& number : numbers)
    number = QString::number(pick(random));
  return numbers;
}

void WindowLoad(benchmark::State& state) {
  const std::unique_ptr<EditorWindow> window = WindowOn(state, ReadFile());
  if (!window) return;
  const std::vector<QString> numbers = LoadNumbers();
  const int boxes = BoxesShown();
  std::size_t i = 0;
  for (auto _ : state) {
    window->NumberField()->setText(numbers[i++ % numbers.size()]);
    const auto start = Clock::now();
    Click(*window, ControlId::LoadButton);
    state.SetIterationTime(SecondsSince(start));
    // The window paints what the command showed before the next one.
    QApplication::processEvents();
  }
  if (window->File()->GetStatus() != BTR_SUCCESS || BoxesShown() != boxes)
    state.SkipWithError("a load failed");
}

void WindowLoadQt(benchmark::State& state) {
  EngineFile file;
  file.Open(ReadFile());
  StockForm form;
  const std::vector<QString> numbers = LoadNumbers();
  RecordBytes record{};
  std::size_t i = 0;
  for (auto _ : state) {
    form.Number().setText(numbers[i++ % numbers.size()]);
    const auto start = Clock::now();
    std::int16_t key = form.Number().text().toShort();
    auto length = static_cast<std::uint16_t>(record.size());
    const std::int16_t status = file.Call(BTR_OP_GET_EQUAL, record, length, KeyBytes(key));
    if (status == BTR_SUCCESS) form.Show(record);
    state.SetIterationTime(SecondsSince(start));
    if (status != BTR_SUCCESS) {
      state.SkipWithError("a load failed");
      break;
    }
    QApplication::processEvents();
  }
}

void WindowNext(benchmark::State& state) {
  const std::unique_ptr<EditorWindow> window = WindowOn(state, ReadFile());
  if (!window) return;
  const int boxes = BoxesShown();
  const auto restart = [&window] {
    window->NumberField()->setText(QStringLiteral("0"));
    Click(*window, ControlId::LoadButton);
  };
  restart();
  for (auto _ : state) {
    const auto start = Clock::now();
    Click(*window, ControlId::NextButton);
    state.SetIterationTime(SecondsSince(start));
    QApplication::processEvents();
    if (window->NumberField()->text().toInt() >= StepLimit) restart();
  }
  if (window->File()->GetStatus() != BTR_SUCCESS || BoxesShown() != boxes)
    state.SkipWithError("a step failed");
}

void WindowNextQt(benchmark::State& state) {
  EngineFile file;
  file.Open(ReadFile());
  StockForm form;
  RecordBytes record{};
  std::int16_t key = 0;
  const auto restart = [&] {
    key = 0;
    auto length = static_cast<std::uint16_t>(record.size());
    if (file.Call(BTR_OP_GET_EQUAL, record, length, KeyBytes(key)) == BTR_SUCCESS)
      form.Show(record);
  };
  restart();
  for (auto _ : state) {
    const auto start = Clock::now();
    auto length = static_cast<std::uint16_t>(record.size());
    const std::int16_t status = file.Call(BTR_OP_GET_NEXT, record, length, KeyBytes(key));
    if (status == BTR_SUCCESS) form.Show(record);
    state.SetIterationTime(SecondsSince(start));
    if (status != BTR_SUCCESS) {
      state.SkipWithError("a step failed");
      break;
    }
    QApplication::processEvents();
    if (key >= StepLimit) restart();
  }
}

// Save of a number the file does not hold yet: the key-only look, then the
// insert, then the form made ready for the next number; against the two
// calls alone.
void WindowSave(benchmark::State& state) {
  TimedSaves(state, false);
}

void WindowSaveCalls(benchmark::State& state) {
  int number = 0;
  {
    EngineFile file;
    file.Open(Environment::Get().Files().Writes());
    // The same typing and painting before each pair, untimed, as before
    // each Save: they leave the processor's caches as they leave them for
    // the window.
    StockForm form;
    std::array<std::uint8_t, 2> key{};
    for (auto _ : state) {
      const auto n = static_cast<std::int16_t>(number++);
      RecordBytes record = RecordOf(n);
      form.Show(record);
      QApplication::processEvents();
      std::int16_t wanted = n;
      const auto start = Clock::now();
      std::uint16_t none = 0;
      const std::int16_t look =
          file.Call(BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, {}, none, KeyBytes(wanted));
      auto length = static_cast<std::uint16_t>(record.size());
      const std::int16_t insert = file.Call(BTR_OP_INSERT, record, length, key);
      state.SetIterationTime(SecondsSince(start));
      QApplication::processEvents();
      if (look != BTR_KEY_NOT_FOUND || insert != BTR_SUCCESS) {
        state.SkipWithError("a save failed");
        break;
      }
    }
  }
  if (!Environment::Get().Files().FreeAgain(number)) state.SkipWithError("delete failed");
}

// Records > Import... of the 65,536-row CSV into an empty file, from Yes to
// the question to the Records window showing every row, against errfile's
// import of the same CSV (ErrfileImport: the whole process, from its spawn
// to its exit). Each repetition imports into a fresh copy of the empty
// file, with the Records window open, as a user who watches it would.
void WindowImport(benchmark::State& state) {
  class ImportChooser : public FileChooser {
   public:
    ImportChooser(std::string file, std::string input)
        : file_(std::move(file)), input_(std::move(input)) {}
    std::optional<std::string> Choose(QWidget*, const QString&, const QString&, Purpose) override {
      return file_;
    }
    std::optional<TypedChoice> ChooseTyped(QWidget*, const QString&, const QString&,
                                           const std::vector<FileType>&, Purpose) override {
      return TypedChoice{input_, std::nullopt};
    }

   private:
    std::string file_;
    std::string input_;
  };
  BenchFiles& files = Environment::Get().Files();
  const std::string target = files.PathOf("IMPORT-WINDOW.ERR");
  const std::string input = files.ImportCsv();
  Clock::time_point yes;
  int otherBoxes = 0;
  const platform::ScopedServices answers{{
      [&](QWidget*, const std::string&, const std::string& caption, unsigned) {
        if (caption != "Import Records") {
          ++otherBoxes;
          return caption == "BTRIEVE IO ERROR" ? platform::IDIGNORE : platform::IDOK;
        }
        yes = Clock::now();
        return platform::IDYES;
      },
      {},
      {},
      {},
  }};
  for (auto _ : state) {
    std::filesystem::copy_file(files.EmptyFile(), target,
                               std::filesystem::copy_options::overwrite_existing);
    EditorWindow window(QStringLiteral("Vellumcraft"),
                        std::make_unique<ImportChooser>(BenchFiles::ShortName(target), input));
    window.show();
    window.OpenFileCommand();
    window.MenuCommand(MenuId::RecordsList);
    QApplication::processEvents();
    if (!window.FileOpen() || window.RecordList() == nullptr) {
      state.SkipWithError("the window did not open the file and its list");
      break;
    }
    window.MenuCommand(MenuId::RecordsImport);
    do {
      QApplication::processEvents();
    } while (window.ListBeingRead());
    state.SetIterationTime(SecondsSince(yes));
    if (otherBoxes != 0 || window.RecordList()->RowCount() != 65536) {
      state.SkipWithError("the import did not show every record");
      break;
    }
  }
}

void Manual(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
}

void ManualDurable(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(Saves)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(WindowLoad)->Apply(Manual);
BENCHMARK(WindowLoadQt)->Apply(Manual);
BENCHMARK(WindowNext)->Apply(Manual);
BENCHMARK(WindowNextQt)->Apply(Manual);
BENCHMARK(WindowSave)->Apply(ManualDurable);
BENCHMARK(WindowSaveCalls)->Apply(ManualDurable);
BENCHMARK(WindowImport)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
