// A second process for the engine's tests: reads one command a line from
// standard input, answers one line on standard output.
//
//   open <mode> | close | insert <n> | delete <n> | get <operation> <n>
//   update <n> (the current record, named "child") | begin | end | abort
//   network | insert-loop <first> | create-held | quit
//
// create-held creates the file and says "building" once it is complete
// under its temporary name; the next line lets it go on, and it answers the
// create's status.
//
// insert-loop inserts first, first + 1, ... and prints each number once its
// insert has succeeded, until it is killed or an insert fails. The end of
// its input is a quit too.
#include <iostream>
#include <sstream>
#include <string>

#include "internal/test_hooks.h"
#include "recman/btrcall.h"
#include "tests/recman/child_answer.h"
#include "tests/support/engine_file.h"
#include "tests/support/line_child.h"

using recmantest::ChildAnswer;
using testsupport::EngineFile;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <file>\n";
    return 2;
  }
  const std::string path = argv[1];
  EngineFile file;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    int a = 0;
    int b = 0;
    words >> command >> a >> b;
    std::string answer;
    if (command == "open") {
      answer = ChildAnswer(file.Open(path, static_cast<std::int8_t>(a)));
    } else if (command == "close") {
      answer = ChildAnswer(file.Close());
    } else if (command == "insert") {
      answer = ChildAnswer(file.Insert(static_cast<std::int16_t>(a)));
    } else if (command == "delete") {
      std::int16_t number = static_cast<std::int16_t>(a);
      const std::int16_t status = file.Get(BTR_OP_GET_EQUAL, number);
      answer = ChildAnswer(status == BTR_SUCCESS ? file.Delete() : status);
    } else if (command == "update") {
      answer = ChildAnswer(file.Update(static_cast<std::int16_t>(a), "child"));
    } else if (command == "get") {
      std::int16_t number = static_cast<std::int16_t>(b);
      const std::int16_t status = file.Get(static_cast<std::uint16_t>(a), number);
      answer = ChildAnswer(status, number);
    } else if (command == "begin") {
      answer = ChildAnswer(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION));
    } else if (command == "end") {
      answer = ChildAnswer(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION));
    } else if (command == "abort") {
      answer = ChildAnswer(EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION));
    } else if (command == "create-held") {
      recman::testhooks::SetBeforePublish([] {
        testsupport::SayToParent("building");
        std::string go;
        std::getline(std::cin, go);
      });
      answer = ChildAnswer(testsupport::CreateErrorFile(path));
      recman::testhooks::SetBeforePublish({});
    } else if (command == "network") {
      recman::testhooks::SimulateFileSystemType(0x6969);
      answer = ChildAnswer(BTR_SUCCESS);
    } else if (command == "insert-loop") {
      for (int n = a;; ++n) {
        const std::int16_t status = file.Insert(static_cast<std::int16_t>(n));
        if (status != BTR_SUCCESS) {
          testsupport::SayToParent("stop " + ChildAnswer(status));
          break;
        }
        testsupport::SayToParent(std::to_string(n));
      }
      continue;
    } else if (command == "quit") {
      return 0;
    } else {
      answer = "unknown " + command;
    }
    testsupport::SayToParent(answer);
  }
  return 0;
}
