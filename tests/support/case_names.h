// Names for the rows of a parameterised test, taken from each row's title,
// so that a test has the same name in every build: GoogleTest's default
// would print the row's bytes, pointers included.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testsupport {

// The title with every character but a letter or a digit made '_', which
// GoogleTest takes as a test name.
std::string TestNameOf(std::string_view title);

// INSTANTIATE_TEST_SUITE_P's name generator for rows with a `title`.
struct ByTitle {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return TestNameOf(info.param.title);
  }
};

}  // namespace testsupport
