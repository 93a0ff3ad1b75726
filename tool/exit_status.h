#pragma once

// What errfile's exit status tells a script.
enum class ExitStatus : int {
  Done = 0,
  RecordManagerFailure = 1,  // reported on standard error as the editor reports it
  BadUsage = 2,
  DataRefused = 3,  // input broke the layout's rules; nothing was written
};
