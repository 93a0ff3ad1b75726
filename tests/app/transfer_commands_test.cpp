// Records > Export..., Import... and Check... over the real record manager,
// each held against what the built errfile does with the same file: the
// same bytes out, the same records in, the same findings.
#include <sys/stat.h>

#include <QProgressDialog>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/findings_window.h"
#include "app/record_list_window.h"
#include "errorfile/formats.h"
#include "tests/app/file_records.h"
#include "tests/app/window_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"

namespace {

using apptest::ReadRecords;
using apptest::RecordBytes;
using apptest::RecordOf;
using TypedChoice = FileChooser::TypedChoice;
namespace C = ControlId;

constexpr unsigned InformationStyle = platform::MB_OK | platform::MB_ICONEXCLAMATION;
constexpr unsigned QuestionStyle = platform::MB_YESNO | platform::MB_ICONQUESTION;

class Transfer : public apptest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_EQ(testsupport::CreateErrorFile(path_), 0);
  }

  // Records of every kind the formats must carry: commas and quotes, a
  // tab, Windows-1252 letters and the euro sign, a name that is no C
  // identifier, the ends of the number range.
  void InsertRecords() {
    apptest::InsertRaw(path_, RecordOf(-32768, "LOWEST", "the lowest number"));
    apptest::InsertRaw(path_, RecordOf(3, "Key, \"quoted\"", "a\\b, \"c\"\tend"));
    apptest::InsertRaw(path_, RecordOf(10, "Caf\xE9", "5 \x80, \x93one\x94 \x96 two"));
    apptest::InsertRaw(path_, RecordOf(12, "Bad name!", ""));
    apptest::InsertRaw(path_, RecordOf(32767, "HIGHEST", "the highest number"));
  }
  void Open() {
    chooser_->Answer(path_);
    Window().MenuItem(MenuId::FileOpen)->trigger();
    ASSERT_TRUE(Window().FileOpen());
  }

  testsupport::ProgramResult Errfile(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
    return testsupport::RunProgram(args);
  }

  void Export(const std::string& output, std::optional<std::size_t> type = std::nullopt) {
    chooser_->AnswerTyped(TypedChoice{output, type});
    Window().MenuItem(MenuId::RecordsExport)->trigger();
  }
  void Import(const std::string& input, std::optional<std::size_t> type = std::nullopt) {
    chooser_->AnswerTyped(TypedChoice{input, type});
    Window().MenuItem(MenuId::RecordsImport)->trigger();
  }
  // A CSV of these rows, after the header.
  std::string Csv(const std::string& name, const std::vector<std::string>& rows) {
    std::string text = "number,name,text\r\n";
    for (const std::string& row : rows)
      text += row + "\r\n";
    const std::string path = dir_.File(name);
    testsupport::WriteAll(path, text);
    return path;
  }
  // The file's records after errfile imported input into a copy of it.
  std::vector<RecordBytes> AsErrfileImports(const std::string& input, const std::string& before) {
    const std::string copy = dir_.File("COPY.ERR");
    std::filesystem::remove(copy);
    std::filesystem::copy_file(before, copy);
    const testsupport::ProgramResult run = Errfile({"import", copy, input, "--replace"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return ReadRecords(copy);
  }

  // Writable (or readable) formats of the registry, in its order.
  static std::vector<const Format*> FormatsThat(bool write) {
    std::vector<const Format*> formats;
    for (const Format& format : Formats())
      if (write ? format.CanWrite() : format.CanRead()) formats.push_back(&format);
    return formats;
  }
  static std::size_t IndexOf(const std::vector<const Format*>& formats, std::string_view name) {
    for (std::size_t i = 0; i < formats.size(); ++i)
      if (formats[i]->Name == name) return i;
    ADD_FAILURE() << "no format " << name;
    return 0;
  }
  static void ExpectTypesOf(const std::vector<const Format*>& formats,
                            const std::vector<FileChooser::FileType>& types) {
    ASSERT_EQ(types.size(), formats.size());
    for (std::size_t i = 0; i < formats.size(); ++i) {
      EXPECT_EQ(types[i].Description.toStdString(), formats[i]->Description);
      ASSERT_EQ(static_cast<std::size_t>(types[i].Extensions.size()),
                formats[i]->Extensions.size());
      for (std::size_t e = 0; e < formats[i]->Extensions.size(); ++e)
        EXPECT_EQ(types[i].Extensions[static_cast<qsizetype>(e)].toStdString(),
                  formats[i]->Extensions[e]);
    }
  }
  // The numbers of the records in the file.
  std::vector<std::int16_t> Numbers(const std::string& path) {
    std::vector<std::int16_t> numbers;
    for (const RecordBytes& record : ReadRecords(path))
      numbers.push_back(static_cast<std::int16_t>(record[0] | record[1] << 8));
    return numbers;
  }

  const std::string path_ = dir_.File("BTRIEVE.ERR");
};

TEST_F(Transfer, EachCommandNeedsAnOpenFile) {
  for (const int id : {MenuId::RecordsExport, MenuId::RecordsImport, MenuId::RecordsCheck}) {
    platform_.ClearBoxes();
    platform_.Answer(platform::IDOK);
    Window().MenuItem(id)->trigger();
    ASSERT_EQ(platform_.Boxes().size(), 1u) << id;
    EXPECT_EQ(platform_.Boxes()[0].text, "Please open a file first.");
    EXPECT_EQ(platform_.Boxes()[0].style, InformationStyle);
  }
  EXPECT_TRUE(chooser_->TypedCalls().empty());
}

// Every writable format of the registry is offered, and each export holds
// exactly the bytes errfile export writes to files of the same names (a
// format of two files both), tells the names it changed as errfile does,
// or refuses the records errfile refuses and writes nothing.
TEST_F(Transfer, ExportWritesWhatErrfileExportWrites) {
  InsertRecords();
  Open();
  const std::vector<const Format*> formats = FormatsThat(true);
  bool refusedOne = false;
  bool wroteTwoFiles = false;
  for (const Format* format : formats) {
    const std::string name = "out." + std::string(format->Extensions.front());
    const std::filesystem::path ours = dir_.Path() / "editor" / format->Name;
    const std::filesystem::path theirs = dir_.Path() / "errfile" / format->Name;
    std::filesystem::create_directories(ours);
    std::filesystem::create_directories(theirs);
    const testsupport::ProgramResult run =
        Errfile({"export", path_, "-o", (theirs / name).string()});
    ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 3) << format->Name << ": " << run.err;
    std::vector<std::string> told;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("errfile: nothing was written", 0) != 0) told.push_back(line.substr(9));

    platform_.ClearBoxes();
    if (!told.empty()) platform_.Answer(platform::IDOK);
    Export((ours / name).string());
    std::vector<std::string> shown;
    if (!platform_.Boxes().empty()) {
      std::istringstream box(platform_.Boxes()[0].text);
      std::string heading;
      std::getline(box, heading);
      EXPECT_EQ(heading, run.exitStatus == 0
                             ? "The export is written; what had to change:"
                             : "Nothing was exported: " + std::string(format->Description) +
                                   " cannot hold every record.");
      for (std::string line; std::getline(box, line);)
        shown.push_back(line);
    }
    EXPECT_EQ(shown, told) << format->Name;
    // What errfile wrote, file by file, and nothing else.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(theirs)) {
      const std::string file = entry.path().filename().string();
      written.push_back(file);
      EXPECT_EQ(testsupport::ReadAll((ours / file).string()), testsupport::ReadAll(entry.path()))
          << format->Name << ": " << file;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ours),
                            std::filesystem::directory_iterator{}),
              static_cast<long>(written.size()))
        << format->Name;
    refusedOne = refusedOne || run.exitStatus == 3;
    wroteTwoFiles = wroteTwoFiles || written.size() == 2;
  }
  // The records above exercise every path, as long as the registry holds
  // such formats.
  const bool refusing = std::any_of(formats.begin(), formats.end(), [](const Format* format) {
    return format->LowestNumber > INT16_MIN;
  });
  const bool twoFiles = std::any_of(formats.begin(), formats.end(),
                                    [](const Format* format) { return format->WritesTwoFiles(); });
  EXPECT_EQ(refusedOne, refusing);
  EXPECT_EQ(wroteTwoFiles, twoFiles);

  ASSERT_EQ(chooser_->TypedCalls().size(), formats.size());
  const auto& call = chooser_->TypedCalls()[0];
  EXPECT_EQ(call.caption, "Export");
  EXPECT_EQ(call.purpose, FileChooser::Purpose::Export);
  EXPECT_EQ(call.initialText.toStdString(),
            "BTRIEVE." + std::string(formats.front()->Extensions.front()));
  ExpectTypesOf(formats, call.types);
}

// The format is the name's extension when it names one, else the type
// chosen in the dialog, else CSV.
TEST_F(Transfer, ExportTakesTheFormatOfTheNameThenOfTheTypeChosen) {
  InsertRecords();
  Open();
  const std::vector<const Format*> formats = FormatsThat(true);
  const struct {
    const char* name;
    std::optional<std::string_view> type;
    std::string_view written;
  } rows[] = {
      {"by-name.json", "csv", "json"},
      {"BY-NAME.JSON", std::nullopt, "json"},
      {"by-type.txt", "json", "json"},
      {"neither", std::nullopt, "csv"},
  };
  for (const auto& row : rows) {
    const std::string ours = dir_.File(row.name);
    Export(ours, row.type ? std::optional(IndexOf(formats, *row.type)) : std::nullopt);
    const std::string theirs = dir_.File(std::string("errfile-") + row.name);
    const testsupport::ProgramResult run =
        Errfile({"export", path_, "-o", theirs, "--format", std::string(row.written)});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(testsupport::ReadAll(ours), testsupport::ReadAll(theirs)) << row.name;
  }
  EXPECT_TRUE(platform_.Boxes().empty());
}

// What cannot be written is told in the Information box, and a file of
// that name stays as it was; the file itself is never written over.
TEST_F(Transfer, ExportFailuresAreToldAndWriteNothing) {
  InsertRecords();
  Open();
  const std::vector<RecordBytes> records = ReadRecords(path_);
  const struct {
    std::string output;
    std::string told;
  } rows[] = {
      {dir_.File("missing/out.csv"),
       "Cannot write " + dir_.File("missing/out.csv") + ": No such file or directory."},
      {path_, "The export would write over the file being exported (" + path_ +
                  ") or what is kept beside it; nothing was written."},
      {path_ + "-wal", "The export would write over the file being exported (" + path_ +
                           ") or what is kept beside it; nothing was written."},
  };
  for (const auto& row : rows) {
    platform_.ClearBoxes();
    platform_.Answer(platform::IDOK);
    Export(row.output);
    ASSERT_EQ(platform_.Boxes().size(), 1u) << row.output;
    EXPECT_EQ(platform_.Boxes()[0].text, row.told);
    EXPECT_EQ(platform_.Boxes()[0].caption, "Information");
  }
  EXPECT_EQ(ReadRecords(path_), records);
  // Cancelled: nothing at all.
  platform_.ClearBoxes();
  chooser_->AnswerTyped(std::nullopt);
  Window().MenuItem(MenuId::RecordsExport)->trigger();
  EXPECT_TRUE(platform_.Boxes().empty());
}

// The question counts the new records and those replaced; No writes
// nothing, Yes writes what errfile import --replace writes.
TEST_F(Transfer, ImportAsksThenWritesWhatErrfileImportWrites) {
  apptest::InsertRaw(path_, RecordOf(10, "old ten", "old"));
  apptest::InsertRaw(path_, RecordOf(20, "twenty", "kept"));
  const std::vector<RecordBytes> before = ReadRecords(path_);
  const std::string saved = dir_.File("BEFORE.ERR");
  std::filesystem::copy_file(path_, saved);
  Open();
  const std::string csv =
      Csv("in.csv", {"10,new ten,\"replaced, quoted\"", "11,Caf\xC3\xA9,\xE2\x82\xAC",
                     "-32768,lowest,", "12,twelve,\"two\r\nlines\""});
  const std::string question = "Import 4 records: 3 new, 1 replace records of the same number?";
  platform_.Answer(platform::IDNO);
  Import(csv);
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text, question);
  EXPECT_EQ(platform_.Boxes()[0].caption, "Import Records");
  EXPECT_EQ(platform_.Boxes()[0].style, QuestionStyle);
  EXPECT_EQ(ReadRecords(path_), before);

  platform_.Answer(platform::IDYES);
  Import(csv);
  EXPECT_EQ(platform_.Boxes().back().text, question);
  EXPECT_EQ(ReadRecords(path_), AsErrfileImports(csv, saved));
  EXPECT_EQ(Numbers(path_), (std::vector<std::int16_t>{-32768, 10, 11, 12, 20}));

  const auto& call = chooser_->TypedCalls().back();
  EXPECT_EQ(call.caption, "Import");
  EXPECT_EQ(call.purpose, FileChooser::Purpose::Import);
  ExpectTypesOf(FormatsThat(false), call.types);
}

// Every readable format, as errfile writes it, is taken by its extension
// and stores what errfile import stores from it; by the type chosen too.
TEST_F(Transfer, ImportReadsEveryReadableFormat) {
  const std::string from = dir_.File("FROM.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(from), 0);
  apptest::InsertRaw(from, RecordOf(5, "FIVE", "the fifth, \"quoted\""));
  apptest::InsertRaw(from, RecordOf(6, "Caf\xE9", "5 \x80"));
  Open();
  const std::vector<const Format*> formats = FormatsThat(false);
  for (const Format* format : formats) {
    const std::string input = dir_.File("in." + std::string(format->Extensions.front()));
    const testsupport::ProgramResult exported = Errfile({"export", from, "-o", input});
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;
    const std::string before = dir_.File("BEFORE.ERR");
    std::filesystem::remove(before);
    std::filesystem::copy_file(path_, before);
    const std::string copy = dir_.File("COPY.ERR");
    std::filesystem::remove(copy);
    std::filesystem::copy_file(before, copy);
    const testsupport::ProgramResult imported = Errfile({"import", copy, input, "--replace"});
    ASSERT_EQ(imported.exitStatus, 0) << imported.err;

    platform_.ClearBoxes();
    platform_.Answer(platform::IDYES);
    // What the reader tells comes after, as errfile says it after.
    if (!imported.err.empty()) platform_.Answer(platform::IDOK);
    Import(input);
    EXPECT_EQ(ReadRecords(path_), ReadRecords(copy)) << format->Name;
    EXPECT_EQ(platform_.Boxes().size(), imported.err.empty() ? 1u : 2u) << format->Name;
  }
  EXPECT_EQ(Numbers(path_), (std::vector<std::int16_t>{5, 6}));

  const std::string jsonAsText = dir_.File("in.txt");
  testsupport::WriteAll(jsonAsText,
                        "[{\"number\": 7, \"name\": \"seven\", \"text\": \"typed\"}]\n");
  platform_.Answer(platform::IDYES);
  Import(jsonAsText, IndexOf(formats, "json"));
  EXPECT_EQ(ReadRecords(path_).back(), RecordOf(7, "seven", "typed"));
  // A format that is only written is refused by name.
  const std::string header = dir_.File("in.h");
  testsupport::WriteAll(header, "#define X 1\n");
  platform_.ClearBoxes();
  platform_.Answer(platform::IDOK);
  Import(header);
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Records cannot be imported from " +
                                           std::string(FindFormat("c-header")->Description) +
                                           ": in.h.");
}

// Refused input is listed line by line as errfile names it, in a window of
// its own, and nothing is asked or written.
TEST_F(Transfer, RefusedInputIsListedByLineAndNothingWritten) {
  apptest::InsertRaw(path_, RecordOf(1, "one", ""));
  const std::vector<RecordBytes> before = ReadRecords(path_);
  Open();
  const std::string csv = Csv(
      "bad.csv", {"2,fine,", "70000,too big,", "3,\"tab\there\",", "2,twice,", "4,\xCE\xA9mega,"});
  Import(csv);
  EXPECT_TRUE(platform_.Boxes().empty()) << "no question";
  EXPECT_EQ(ReadRecords(path_), before);
  FindingsWindow* problems = Window().ImportProblems();
  ASSERT_NE(problems, nullptr);
  EXPECT_TRUE(problems->isVisible());
  EXPECT_EQ(problems->windowTitle(), "Import Problems");
  EXPECT_EQ(problems->Summary(), "Nothing was imported from bad.csv: 4 problems.");

  // errfile names the same lines with the same words.
  const testsupport::ProgramResult run = Errfile({"import", path_, csv});
  EXPECT_EQ(run.exitStatus, 3);
  std::vector<std::string> theirs;
  std::istringstream lines(run.err);
  // errfile names each as FILE:LINE: what.
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = csv + ":";
    if (line.rfind(prefix, 0) == 0) theirs.push_back(line.substr(prefix.size()));
  }
  std::vector<std::string> ours;
  for (int row = 0; row < problems->RowCount(); ++row)
    ours.push_back(problems->WhereAt(row).toStdString() + ": " +
                   problems->WhatAt(row).toStdString());
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours.size(), 4u);

  // Mended, the input goes in and the list of problems goes away.
  platform_.Answer(platform::IDYES);
  Import(Csv("mended.csv", {"2,fine,"}));
  EXPECT_FALSE(problems->isVisible());
  EXPECT_EQ(Numbers(path_), (std::vector<std::int16_t>{1, 2}));
}

// Inputs that are not files of records are refused with a reason, at once:
// a pipe would wait for a writer, and an empty file holds nothing.
TEST_F(Transfer, InputsThatAreNoFileOfRecordsAreRefused) {
  Open();
  const std::string fifo = dir_.File("fifo.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string empty = Csv("empty.csv", {});
  const struct {
    std::string input;
    std::string told;
  } rows[] = {
      {fifo, "Cannot read fifo.csv: not a regular file."},
      {dir_.File("gone.csv"), "Cannot read gone.csv: No such file or directory."},
      {empty, "empty.csv holds no records to import."},
  };
  for (const auto& row : rows) {
    platform_.ClearBoxes();
    platform_.Answer(platform::IDOK);
    Import(row.input);
    ASSERT_EQ(platform_.Boxes().size(), 1u) << row.input;
    EXPECT_EQ(platform_.Boxes()[0].text, row.told);
  }
  EXPECT_TRUE(ReadRecords(path_).empty());
}

class TransferProgress : public Transfer {
 protected:
  void SetUp() override {
    Transfer::SetUp();
    // Looks at the modal widget each time the loop turns: a modal progress
    // dialog turns it whenever it shows a new value.
    watch_.setInterval(0);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      seen_.insert(dialog->labelText().section(u' ', 0, 0));
      if (!cancelAt_.isEmpty() && dialog->labelText().startsWith(cancelAt_)) dialog->cancel();
    });
    watch_.start();
  }
  // Presses Cancel once a progress dialog's label starts with stage; none
  // presses nothing. Starts counting the dialogs seen afresh.
  void CancelAt(const QString& stage) {
    cancelAt_ = stage;
    seen_.clear();
  }
  std::string ManyRows(int count) {
    std::vector<std::string> rows;
    for (int n = 0; n < count; ++n)
      rows.push_back(std::to_string(n) + ",name " + std::to_string(n) + ",text");
    return Csv("many.csv", rows);
  }

  QTimer watch_;
  QString cancelAt_;
  std::set<QString> seen_;
};

// A long import shows its progress, reading and writing; Cancel in either
// writes nothing. A short one shows none.
TEST_F(TransferProgress, CancelWritesNothing) {
  apptest::InsertRaw(path_, RecordOf(5, "five", "before"));
  const std::vector<RecordBytes> before = ReadRecords(path_);
  Open();
  const std::string many = ManyRows(2000);

  CancelAt(QStringLiteral("Reading"));
  Import(many);
  EXPECT_TRUE(platform_.Boxes().empty()) << "cancelled before the question";
  EXPECT_EQ(ReadRecords(path_), before);

  CancelAt(QStringLiteral("Importing"));
  platform_.Answer(platform::IDYES);
  Import(many);
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text,
            "Import 2000 records: 1999 new, 1 replace records of the same number?");
  EXPECT_EQ(ReadRecords(path_), before);
  EXPECT_EQ(seen_, (std::set<QString>{"Reading", "Importing"}));

  CancelAt(QString());
  platform_.Answer(platform::IDYES);
  Import(Csv("few.csv", {"6,six,", "7,seven,"}));
  EXPECT_TRUE(seen_.empty()) << "a short import shows no progress";
  EXPECT_EQ(Numbers(path_), (std::vector<std::int16_t>{5, 6, 7}));
}

// After an import the Records window shows the new rows, and the form a
// record the import replaced, unless the user had changed it.
TEST_F(Transfer, TheFormAndTheListFollowAnImport) {
  apptest::InsertRaw(path_, RecordOf(10, "ten", "old"));
  apptest::InsertRaw(path_, RecordOf(20, "twenty", "old"));
  Open();
  Window().MenuItem(MenuId::RecordsList)->trigger();
  RecordListWindow* list = Window().RecordList();
  ASSERT_NE(list, nullptr);
  Window().NumberField()->setText(QStringLiteral("10"));
  Click(C::LoadButton);

  platform_.Answer(platform::IDYES);
  Import(Csv("one.csv", {"10,ten,new", "11,eleven,"}));
  EXPECT_EQ(Window().TextField()->Text(), "new");
  EXPECT_FALSE(Window().IsModified());
  EXPECT_EQ(list->RowCount(), 3);

  FocusControl(C::TextEdit);
  Press(Qt::Key_End, Qt::ControlModifier);
  Type(" typed");
  platform_.Answer(platform::IDYES);
  Import(Csv("two.csv", {"10,ten,newer"}));
  EXPECT_EQ(Window().TextField()->Text(), "new typed") << "the user's typing stays";
}

// Check lists every finding with its record, as errfile check and errfile
// lint word them; Enter on one loads that record, after the save question.
TEST_F(Transfer, CheckListsEachFindingAndLoadsItsRecord) {
  apptest::InsertRaw(path_, RecordOf(1, "FINE", "fine"));
  apptest::InsertRaw(path_, RecordOf(7, "A\tB", "text "));
  RecordBytes longName = RecordOf(9, "nine", "");
  longName[2] = 200;
  apptest::InsertRaw(path_, longName);
  Open();
  Window().MenuItem(MenuId::RecordsCheck)->trigger();
  FindingsWindow* check = Window().CheckWindow();
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isVisible());
  EXPECT_EQ(check->windowTitle(), "Check");

  // The lines of errfile check, then those of errfile lint, each without
  // its count; the count of records and of them all.
  std::vector<std::string> theirs;
  std::size_t problems = 0;
  for (const char* command : {"check", "lint"}) {
    const testsupport::ProgramResult run = Errfile({command, path_});
    EXPECT_EQ(run.exitStatus, 3) << command;
    std::istringstream lines(run.out);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
      found.push_back(line);
    ASSERT_FALSE(found.empty()) << command;
    EXPECT_EQ(found.back().substr(0, found.back().find(',')), "3 records") << command;
    found.pop_back();
    ASSERT_FALSE(found.empty()) << command << " found nothing";
    problems += found.size();
    theirs.insert(theirs.end(), found.begin(), found.end());
  }
  EXPECT_EQ(check->Summary().toStdString(), "3 records, " + std::to_string(problems) + " problems");
  std::vector<std::string> ours;
  for (int row = 0; row < check->RowCount(); ++row)
    ours.push_back(check->WhereAt(row).toStdString() + ": " + check->WhatAt(row).toStdString());
  EXPECT_EQ(ours, theirs);

  // Row by row: the first finding is record 7's.
  ASSERT_EQ(check->WhereAt(0), "7");
  FocusControl(C::NameEdit);
  Type("changed");
  platform_.Answer(platform::IDNO);
  check->List()->setFocus();
  check->List()->setCurrentItem(check->List()->topLevelItem(0));
  QTest::keyClick(check->List(), Qt::Key_Return);
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Do you want to save?");
  EXPECT_EQ(Window().NumberField()->text(), "7");
  EXPECT_FALSE(Window().IsNewRecord());
  // A double click on record 9's line loads it too.
  QTreeWidgetItem* nine = nullptr;
  for (int row = 0; row < check->RowCount(); ++row)
    if (check->WhereAt(row) == "9") nine = check->List()->topLevelItem(row);
  ASSERT_NE(nine, nullptr);
  const QPoint at = check->List()->visualItemRect(nine).center();
  QTest::mouseClick(check->List()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(check->List()->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Window().NumberField()->text(), "9");

  // A sound file: the count and no line.
  ASSERT_EQ(testsupport::CreateErrorFile(dir_.File("SOUND.ERR")), 0);
  apptest::InsertRaw(dir_.File("SOUND.ERR"), RecordOf(1, "ONE", ""));
  Window().MenuItem(MenuId::FileClose)->trigger();
  EXPECT_FALSE(check->isVisible()) << "closed with the file";
  chooser_->Answer(dir_.File("SOUND.ERR"));
  Window().MenuItem(MenuId::FileOpen)->trigger();
  Window().MenuItem(MenuId::RecordsCheck)->trigger();
  EXPECT_EQ(check->Summary(), "1 record, 0 problems");
  EXPECT_EQ(check->RowCount(), 0);
}

}  // namespace
