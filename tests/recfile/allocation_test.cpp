#include "recfile/allocation.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

void NoteHandlerCall() {}

// Clearing the handler is what makes a failed nothrow allocation a null
// result rather than a loop in a handler or the end of the program.
TEST(RecfileAllocation, StartUpClearsTheNewHandlerAndMayRunTwice) {
  const std::new_handler previous = std::set_new_handler(&NoteHandlerCall);
  InitializeRecordFileLayer();
  EXPECT_EQ(std::get_new_handler(), nullptr);
  InitializeRecordFileLayer();
  EXPECT_EQ(std::get_new_handler(), nullptr);
  std::set_new_handler(previous);
}

TEST(RecfileAllocation, ChosenAllocationFailsOnce) {
  const struct {
    unsigned failAfter;
    std::vector<bool> obtained;
  } rows[] = {
      {1, {false, true, true}},
      {3, {true, true, false, true}},
      {0, {true, true}},
  };
  for (const auto& row : rows) {
    FailAllocationAfter(row.failAfter);
    std::vector<bool> obtained;
    for (std::size_t i = 0; i < row.obtained.size(); ++i)
      obtained.push_back(AllocateBlock(16) != nullptr);
    EXPECT_EQ(obtained, row.obtained) << row.failAfter;
  }
  FailAllocationAfter(2);
  FailAllocationAfter(0);
  EXPECT_NE(AllocateBlock(1), nullptr);
  EXPECT_NE(AllocateBlock(1), nullptr);
}

}  // namespace
