/*
 * Checks the decimal text of unsigned 64-bit numbers, including 2^53 + 1, which a double can't
 * hold, and the largest value. The leading "x" proves that append_json_unsigned adds to the text
 * instead of replacing it.
 */
#include "json/compact_json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace brovanthe {
namespace {

TEST(CompactJsonWriterTest, WritesUnsignedNumbersInPlainDecimalAcrossTheSmallNumberTable) {
  struct Case {
    std::uint64_t value;
    std::string expected;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {255, "255"},
      {256, "256"},
      {1000, "1000"},
      {9007199254740993ULL, "9007199254740993"},
      {18446744073709551615ULL, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    std::string text = "x";
    append_json_unsigned(text, c.value);
    EXPECT_EQ(text, "x" + c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace brovanthe
