/*
 * Pins the exact wording that describe_value and format_float_plain give to JSON values and
 * floating-point numbers, each through a table of inputs and expected texts.
 */
#include "json/value_description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace brovanthe {
namespace {

TEST(ValueDescriptionTest, FloatsUsePlainShortestDigits) {
  struct Case {
    double value;
    std::string expected;
  };
  // No exponent ever appears and a whole number keeps ".0". 2 to the power 64 is exactly
  // 18446744073709551616, but its shortest round-trip digits end at ...552, and zeros fill the
  // rest.
  const Case cases[] = {
      {80.0, "80.0"},
      {std::ldexp(1.0, 64), "18446744073709552000.0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000.0"},
      {123.456, "123.456"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_float_plain(c.value), c.expected) << c.expected;
}

TEST(ValueDescriptionTest, DescribesEachKindOfValue) {
  struct Case {
    nlohmann::json value;
    std::string expected;
  };
  // The control-character string passes its length, 3, because it starts with a NUL that would
  // otherwise end it at once.
  const Case cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {std::uint64_t{18446744073709551615ULL}, "integer `18446744073709551615`"},
      {std::int64_t{-1}, "integer `-1`"},
      {80.0, "floating point `80.0`"},
      {"a\"b\\c\n\r\t", "string \"a\\\"b\\\\c\\n\\r\\t\""},
      {std::string("\0\x1b\x7f", 3), "string \"\\0\\u{1b}\\u{7f}\""},
      {"中文 'quoted'", "string \"中文 'quoted'\""},
      {nlohmann::json::array(), "sequence"},
      {nlohmann::json::object(), "map"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_value(c.value), c.expected) << c.expected;
}

}  // namespace
}  // namespace brovanthe
