#pragma once

// What errfile's exit status tells a script.
enum class ExitStatus : int {
  Done = 0,
  RecordManagerFailure = 1,  // reported on standard error as the editor reports it
  BadUsage = 2,              // also output that could not be written
  DataRefused = 3,           // input broke the layout's rules, or check found problems
  NoSuchRecord = 4,          // show or delete of a number that is not in the file
  // diff and merge answer as diff(1) does.
  Differ = 1,   // diff: the files differ; merge: conflicts, ours kept at each
  Trouble = 2,  // diff and merge: a file that would not open or read, bad usage
};
