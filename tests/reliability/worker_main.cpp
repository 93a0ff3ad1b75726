// The reliability worker: one mode a run, named by the first argument (see
// worker_modes.h).
//
//   writer FILE SEED OPS BASE | crash-op FILE OP | contend FILE ID OPS SEED
//   | unprivileged FILE | forge FILE NUMBER | reader FILE | read-only-media FOLDER
//   | session FILE | squat FILE | plant FILE NUMBER | swap-wal FILE | truncate-index FILE
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "tests/reliability/worker_modes.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "writer")
    return reliability::RunWriter(args[1], static_cast<std::uint32_t>(std::stoul(args[2])),
                                  std::stol(args[3]),
                                  static_cast<std::uint32_t>(std::stoul(args[4])));
  if (args.size() == 3 && args[0] == "crash-op")
    return reliability::RunCrashOperation(args[1], args[2]);
  if (args.size() == 5 && args[0] == "contend")
    return reliability::RunContender(args[1], std::stoi(args[2]), std::stol(args[3]),
                                     static_cast<std::uint32_t>(std::stoul(args[4])));
  if (args.size() == 2 && args[0] == "unprivileged") return reliability::RunUnprivileged(args[1]);
  if (args.size() == 3 && args[0] == "forge")
    return reliability::RunForger(args[1], static_cast<std::int16_t>(std::stoi(args[2])));
  if (args.size() == 2 && args[0] == "reader") return reliability::RunReader(args[1]);
  if (args.size() == 2 && args[0] == "read-only-media")
    return reliability::RunReadOnlyMedia(args[1]);
  if (args.size() == 2 && args[0] == "session") return reliability::RunSession(args[1]);
  if (args.size() == 2 && args[0] == "squat") return reliability::RunSquatter(args[1]);
  if (args.size() == 3 && args[0] == "plant")
    return reliability::RunPlanter(args[1], static_cast<std::int16_t>(std::stoi(args[2])));
  if (args.size() == 2 && args[0] == "swap-wal") return reliability::RunWalSwapper(args[1]);
  if (args.size() == 2 && args[0] == "truncate-index")
    return reliability::RunIndexTruncator(args[1]);
  std::cerr << "usage: writer FILE SEED OPS BASE | crash-op FILE OP | contend FILE ID OPS SEED"
               " | unprivileged FILE | forge FILE NUMBER | reader FILE | read-only-media FOLDER"
               " | session FILE | squat FILE | plant FILE NUMBER | swap-wal FILE"
               " | truncate-index FILE\n";
  return 2;
}
