// What most record file tests need: the fake clock and boxes, a recording
// handler with a scripted reporter, and the scripted record manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "recfile/allocation.h"
#include "recfile/record_file.h"
#include "recman/btrcall.h"
#include "tests/recfile/fake_record_manager.h"
#include "tests/recfile/recording_handler.h"
#include "tests/recfile/statistics_image.h"
#include "tests/support/fake_platform.h"

namespace recfiletest {

// The editor's file: 984-byte records, one key on the 16-bit number.
inline std::vector<std::uint8_t> EditorStatistics() {
  return StatisticsImage(984, 1, 0, {{1, 2, 0x0100, 1, 0}});
}

class RecordFileTest : public testing::Test {
 protected:
  ~RecordFileTest() override { FailAllocationAfter(0); }

  // Scripts a successful open that reads these statistics, and opens.
  void OpenWith(RecordFile& file, std::vector<std::uint8_t> statistics) {
    engine.Answer(BTR_SUCCESS);
    engine.Answer({0, std::move(statistics), {}, {}});
    file.Open(0, "");
    ASSERT_EQ(file.GetStatus(), BTR_SUCCESS);
    ASSERT_TRUE(file.IsOpen());
  }

  testsupport::FakePlatform platform{1000, 10};
  ScriptedReporter reporter;
  RecordingHandler handler{&reporter};
  FakeRecordManager engine;
};

}  // namespace recfiletest
