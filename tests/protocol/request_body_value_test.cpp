/*
 * Feeds text to read_request_body_value and checks both outcomes: bodies whose leading JSON value
 * must come back, and bodies that must be refused with an exact text and the syntax category.
 */
#include "protocol/request_body_value.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace brovanthe {
namespace {

TEST(RequestBodyValueTest, ReadsTheFirstValueOfAnyKind) {
  struct Case {
    std::string body;
    nlohmann::json expected;
  };
  // Reading stops after the first complete value, so "5 {" gives 5 and its broken tail is no
  // error. A repeated key keeps the last value.
  const Case cases[] = {
      {"{}", nlohmann::json::object()},
      {R"({"game":"g1","n":[1,-2,1.5]} and text)", {{"game", "g1"}, {"n", {1, -2, 1.5}}}},
      {R"({"a":1,"a":2})", {{"a", 2}}},
      {"5 {", 5},
      {"null", nullptr},
      {R"("状态")", "状态"},
  };
  for (const Case& c : cases) {
    const auto result = read_request_body_value(c.body);
    ASSERT_TRUE(result) << c.body << ": " << result.error().text();
    EXPECT_EQ(result.value(), c.expected) << c.body;
  }
}

TEST(RequestBodyValueTest, RefusesMalformedBodiesAsSyntaxFaults) {
  // Pins the accepted side of the nesting limit: 127 open arrays still read, while the 128th
  // bracket is refused below, at column 128.
  EXPECT_TRUE(read_request_body_value(std::string(127, '[') + std::string(127, ']')));

  struct Case {
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"a\":}", "expected value at line 1 column 6"},
      {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
  };
  for (const Case& c : cases) {
    const auto result = read_request_body_value(c.body);
    ASSERT_FALSE(result) << c.body;
    EXPECT_EQ(result.error().text(), c.text) << c.body;
    EXPECT_EQ(result.error().category(), JsonErrorCategory::syntax) << c.body;
  }
}

}  // namespace
}  // namespace brovanthe
