// errfile's C header of any records a file may hold, with any prefix that
// can start a name, read as a C compiler reads it
// (tests/fuzz/c_header_reading.h): one #define a record, in the file's
// order, each with the record's number as its value and a name that starts
// with the prefix, is an identifier, no keyword, nothing C, C++ or the
// standard headers give a meaning and no other record's; a prefixed name
// that is such an identifier already is kept, every other change is told;
// a text's comment ends where the writer ends it and holds the text,
// escapes undone.
// With FUZZ_C_COMPILER set (cc, clang, ...) each header is also compiled,
// included twice, with a static assertion of every value: a slower run.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "errorfile/c_header.h"
#include "errorfile/record_rules.h"
#include "tests/fuzz/c_header_reading.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzzed_records.h"

extern char** environ;

namespace {

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

void CheckDefines(const fuzzsupport::HeaderReading& reading, const std::vector<Message>& messages,
                  const std::string& prefix, const CHeader& header) {
  FUZZ_CHECK(fuzzsupport::IsCIdentifier(reading.guard));
  FUZZ_CHECK(!fuzzsupport::IsCKeywordOrReserved(reading.guard));
  FUZZ_CHECK(reading.defines.size() == messages.size());
  std::set<std::string> used{reading.guard};
  std::size_t renamed = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const fuzzsupport::HeaderDefine& define = reading.defines[i];
    const Message& message = messages[i];
    FUZZ_CHECK(define.value == message.Number);
    FUZZ_CHECK(fuzzsupport::IsCIdentifier(define.name));
    FUZZ_CHECK(!fuzzsupport::IsCKeywordOrReserved(define.name));
    FUZZ_CHECK(!IsReservedInC(define.name));
    FUZZ_CHECK(define.name.starts_with(prefix));
    const std::string wanted = prefix + message.Name;
    const bool named = std::any_of(message.Name.begin(), message.Name.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c));
    });
    const bool fit = named && fuzzsupport::IsCIdentifier(wanted) &&
                     !fuzzsupport::IsCKeywordOrReserved(wanted) && !IsReservedInC(wanted) &&
                     used.count(wanted) == 0;
    if (fit) FUZZ_CHECK(define.name == wanted);
    FUZZ_CHECK(used.insert(define.name).second);
    if (define.name != wanted) ++renamed;

    if (message.Text.empty()) {
      FUZZ_CHECK(define.comments.empty());
      continue;
    }
    FUZZ_CHECK(define.comments.size() == 1);
    const std::string& comment = define.comments.front();
    FUZZ_CHECK(std::none_of(comment.begin(), comment.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    }));
    const std::optional<std::string> text = fuzzsupport::Unescaped(comment);
    if (!text) std::cerr << "comment: " << comment << "\n";
    FUZZ_CHECK(text.has_value());
    // The writer adds blanks only: around the text, and to part a "*/".
    FUZZ_CHECK(WithoutBlanks(*text) == WithoutBlanks(message.Text));
  }
  FUZZ_CHECK(header.Renamed.size() == renamed);
}

// The header included twice by a file that asserts every value.
void CheckCompiles(const char* compiler, const CHeader& header,
                   const fuzzsupport::HeaderReading& reading) {
  const std::string dir = fuzzsupport::ScratchDir();
  std::ofstream(dir + "/errors.h", std::ios::binary) << header.Text;
  {
    std::ofstream check(dir + "/check.c", std::ios::binary);
    check << "#include \"errors.h\"\n#include \"errors.h\"\n";
    for (const fuzzsupport::HeaderDefine& define : reading.defines)
      check << "_Static_assert(" << define.name << " == " << define.value << ", \"\");\n";
    check << "int main(void) { return 0; }\n";
  }
  for (const char* standard : {"-std=c11", "-std=c2x"}) {
    const std::string source = dir + "/check.c";
    const std::string log = dir + "/compiler.log";
    std::vector<std::string> args = {compiler,  standard,  "-pedantic-errors", "-Wall",
                                     "-Wextra", "-Werror", "-fsyntax-only",    source};
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, compiler, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    FUZZ_CHECK(spawned == 0);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::cerr << std::ifstream(log).rdbuf() << "\n--- the header (" << standard << "):\n"
                << header.Text;
      const bool compiled = false;
      FUZZ_CHECK(compiled);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string guardSource = provider.ConsumeRandomLengthString(40);
  std::string prefix = provider.ConsumeRandomLengthString(12);
  if (PrefixProblem(prefix)) prefix.clear();
  const std::vector<ErrorRecord> records = fuzzsupport::FuzzedRecords(provider);
  std::vector<Message> messages;
  for (const ErrorRecord& record : records)
    messages.push_back(MessageOf(record));

  const CHeader header = MakeCHeader(messages, guardSource, prefix);
  const fuzzsupport::HeaderReading reading = fuzzsupport::ReadCHeader(header.Text);
  if (!reading.problem.empty()) {
    std::cerr << reading.problem << "\n--- the header:\n" << header.Text;
    FUZZ_CHECK(reading.problem.empty());
  }
  CheckDefines(reading, messages, prefix, header);
  if (const char* compiler = std::getenv("FUZZ_C_COMPILER"))
    CheckCompiles(compiler, header, reading);
  return 0;
}
