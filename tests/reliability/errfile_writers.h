// errfile processes writing one file over and over, each run killed with
// SIGKILL at a random moment or let finish: imports of CSV and JSON with
// --replace and sets, on numbers the editor may touch too. Every row goes
// into the ledger, acknowledged when its run ended with 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/soak_ledger.h"

namespace reliability {

struct ErrfileFigures {
  long runs = 0;
  long acknowledged = 0;
  long killed = 0;
  long refused = 0;  // ended with another status
};

class ErrfileWriters {
 public:
  // count writers, each a thread of its own; their standard error goes to
  // logFolder/errfile-N.log.
  ErrfileWriters(std::string errfile, std::string file, std::string logFolder, std::uint32_t seed,
                 Ledger& ledger, int count);
  // Stops them, each after its run.
  ~ErrfileWriters();
  ErrfileWriters(const ErrfileWriters&) = delete;
  ErrfileWriters& operator=(const ErrfileWriters&) = delete;

  void Stop();
  ErrfileFigures Figures() const;
  std::vector<std::string> Logs() const { return logs_; }

 private:
  void Write(int writer, std::uint32_t seed);

  std::string errfile_;
  std::string file_;
  std::vector<std::string> logs_;
  Ledger& ledger_;
  std::atomic<bool> stop_{false};
  std::atomic<long> runs_{0}, acknowledged_{0}, killed_{0}, refused_{0};
  std::vector<std::thread> threads_;
};

}  // namespace reliability
