// Small error-message files for the comparison and merge tests: made from a
// list of records, read back as lines that a failure shows plainly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errorfile/error_file.h"
#include "status/status_handler.h"
#include "tests/support/temp_dir.h"

namespace errorfiletest {

class RecordFiles : public testing::Test {
 protected:
  // A new file of the records, closed again.
  std::string Make(const std::string& name, const std::vector<ErrorRecord>& records) {
    const std::string path = dir_.File(name);
    ErrorFile file(path, handler_);
    EXPECT_TRUE(file.Create());
    EXPECT_TRUE(file.Open(false));
    for (const ErrorRecord& record : records)
      EXPECT_TRUE(file.Insert(record)) << record.Number;
    return path;
  }

  // "NUMBER NAME: TEXT", a line per record in number order.
  std::string Lines(const std::string& path) {
    ErrorFile file(path, handler_);
    EXPECT_TRUE(file.Open(true));
    std::string lines;
    EXPECT_EQ(file.ForEachRecord([&](const ErrorRecord& record) {
      lines += std::to_string(record.Number) + ' ' + record.Name + ": " + record.Text + '\n';
      return true;
    }),
              BTR_SUCCESS);
    return lines;
  }

  // Failures answered without a word: the tests look at the statuses.
  StatusHandler handler_{nullptr};
  testsupport::TempDir dir_;
};

}  // namespace errorfiletest
