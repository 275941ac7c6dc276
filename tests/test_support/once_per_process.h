#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace brovanthe::test_support {

// Whether the running test has run before in this process (--gtest_repeat): a test of what a
// program sets up once, at its start, finds the state its first run left.
inline bool ran_before_in_this_process() {
  static std::set<std::string> ran;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return !ran.insert(std::string(test->test_suite_name()) + "." + test->name()).second;
}

}  // namespace brovanthe::test_support
