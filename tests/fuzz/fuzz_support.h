// Shared by the fuzz targets: a scratch folder in memory, so that the syncs
// of every create and write cost little, and a check that stops the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

// A folder of this process under /dev/shm (else $TMPDIR), removed at exit.
const std::string& ScratchDir();

std::vector<std::uint8_t> NameKey(const std::string& path);

// The editor's file: 984-byte records, one unique 2-byte integer key.
std::vector<std::uint8_t> ErrorFileCreateBuffer();

// A text as a record keeps it: each CR left out, each LF a blank.
std::string StoredText(const std::string& text);

}  // namespace fuzzsupport

// A broken promise: the fuzzer records the input that led here.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
