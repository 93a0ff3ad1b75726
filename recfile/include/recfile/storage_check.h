// The record manager's own check of a file's storage: every page and index,
// and every record's length and stored keys against its bytes. Opens the
// file read-only and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StorageCheck {
  // 0 when sound; BTR_FILE_DAMAGED with Problems; else the status an open
  // of the file answers (BTR_FILE_NOT_FOUND, BTR_NOT_OUR_FILE, ...).
  std::int16_t Status = 0;
  std::vector<std::string> Problems;  // one line each, at most 20
};

StorageCheck CheckStorage(const std::string& path);
