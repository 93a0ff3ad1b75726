// The engine as the record file layer's record manager: its entry point,
// its storage check, and what it knows of the files it keeps beside a
// database. A program installs it once at start-up:
//
//   InstallRecordManager(RecmanRecordManager());
//
// Another engine would give a table of its own from a folder of its own.
#pragma once

#include "recfile/record_manager.h"

RecordManager RecmanRecordManager();
