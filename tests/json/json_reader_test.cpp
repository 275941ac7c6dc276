/*
 * Pins down what JsonReader accepts and refuses, to the exact message and position. One table of
 * inputs and outcomes drives both reading into a generic value and skipping, so the two paths have
 * to agree. Further tests cover number kinds, string decoding, the limit on nesting, the budget of
 * values and the wording of type errors. The helpers turn a run into one string, "ok" or the
 * error's text, so a single comparison checks success and failure alike.
 */
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brovanthe {
namespace {

// Reads one whole document the way the relay frame reader does: a value, then only whitespace.
std::string read_document(std::string_view text, nlohmann::json* value = nullptr) {
  JsonReader in(text);
  nlohmann::json document;
  // The end is checked only after a value was read, so the error reported is that of the first
  // step that failed.
  if (!in.read_value(document) || !in.expect_end()) return in.error().text();
  // Handed over only when the whole document was good; on failure the caller's value stays as it
  // was.
  if (value != nullptr) *value = std::move(document);
  return "ok";
}

struct SyntaxCase {
  std::string input;
  std::string expected;
};

// Skips one whole document: a value, then only whitespace.
std::string skip_document(std::string_view text, JsonReader::Skip rule) {
  JsonReader in(text);
  // With as_read_value a skip keeps the limits of read_value, nesting included. The default rule,
  // used further down, lifts the nesting limit.
  if (!in.skip_value(rule) || !in.expect_end()) return in.error().text();
  return "ok";
}

const std::vector<SyntaxCase>& syntax_cases() {
  // Nesting is tested on both sides of its limit: 127 open brackets pass, and the 128th is refused
  // at its own column. The zero byte is built with an explicit length, since a plain literal would
  // end before it and repeat the empty case.
  static const std::vector<SyntaxCase> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {std::string("\0", 1), "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\ud800", "EOF while parsing a string at line 1 column 7"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nulL", "expected ident at line 1 column 4"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e999", "number out of range at line 1 column 5"},
      {"-1e999", "number out of range at line 1 column 6"},
      {std::string(400, '9') + ".0", "number out of range at line 1 column 402"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"{\"a\":\n  [1,\n   x]}", "expected value at line 3 column 4"},
      {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
      {std::string(127, '[') + std::string(127, ']'), "ok"},
      {" {\"a\" : [1, -2, 3.5e1, true, false, null, \"x\\n\\u00e9\\ud83d\\ude00\"]}\r\n\t", "ok"},
      {"{\"a\":1,\"a\":2}", "ok"},
  };
  return cases;
}

TEST(JsonReaderTest, SyntaxErrorsCarryTheirPosition) {
  for (const SyntaxCase& c : syntax_cases()) {
    EXPECT_EQ(read_document(c.input), c.expected) << "input: " << c.input;
  }
}

// The message readers skip members they do not read, and must refuse them as if they took them in.
TEST(JsonReaderTest, SkippingAsReadValueRefusesWhatReadingRefusesAtTheSamePlace) {
  for (const SyntaxCase& c : syntax_cases()) {
    // The same expected text serves here, so a check added to reading alone makes this test fail.
    EXPECT_EQ(skip_document(c.input, JsonReader::Skip::as_read_value), c.expected) << "input: " << c.input;
  }
}

TEST(JsonReaderTest, NumbersKeepTheirKindAndValue) {
  struct Case {
    std::string input;
    nlohmann::json::value_t kind;
    std::string dumped;
  };
  using Kind = nlohmann::json::value_t;
  // The pairs sit on the edges of the integer types: 2^64 - 1 stays unsigned and one more becomes
  // a double, and -2^63 stays signed and one less becomes a double. A fraction or exponent makes a
  // float even of a whole number, as in 80.0 and 1E2. Too small a number, 1e-400, becomes 0.0,
  // whereas the too large 1e999 in the syntax table is an error.
  const Case cases[] = {
      {"0", Kind::number_unsigned, "0"},
      {"18446744073709551615", Kind::number_unsigned, "18446744073709551615"},
      {"18446744073709551616", Kind::number_float, "1.8446744073709552e+19"},
      {"-1", Kind::number_integer, "-1"},
      {"-9223372036854775808", Kind::number_integer, "-9223372036854775808"},
      {"-9223372036854775809", Kind::number_float, "-9.223372036854776e+18"},
      {"80.0", Kind::number_float, "80.0"},
      {"1E2", Kind::number_float, "100.0"},
      {"1e-400", Kind::number_float, "0.0"},
  };
  for (const Case& c : cases) {
    nlohmann::json value;
    ASSERT_EQ(read_document(c.input, &value), "ok") << c.input;
    EXPECT_EQ(value.type(), c.kind) << c.input;
    EXPECT_EQ(value.dump(), c.dumped) << c.input;
  }
  // An integer has no negative zero, so "-0" has to become a double. The sign bit is tested
  // because -0.0 compares equal to 0.0.
  nlohmann::json negative_zero;
  ASSERT_EQ(read_document("-0", &negative_zero), "ok");
  ASSERT_TRUE(negative_zero.is_number_float());
  EXPECT_TRUE(std::signbit(negative_zero.get<double>()));
}

TEST(JsonReaderTest, StringsDecodeEscapesAndKeepUtf8) {
  nlohmann::json value;
  // The raw string passes the backslashes on undecoded, so the reader does the decoding and not
  // the C++ compiler.
  ASSERT_EQ(
      read_document(R"(["\"\\\/\b\f\n\r\t", "\u0000", "\u00e9\u4e2d", "\ud83d\ude00", "中文"])", &value),
      "ok");
  EXPECT_EQ(value[0], "\"\\/\b\f\n\r\t");
  // The explicit length keeps the zero byte, which must survive inside the decoded string.
  EXPECT_EQ(value[1], std::string("\0", 1));
  EXPECT_EQ(value[2], "\xc3\xa9\xe4\xb8\xad");
  // The two surrogates join into one code point, U+1F600, which takes four bytes in UTF-8, not
  // three for each half.
  EXPECT_EQ(value[3], "\xf0\x9f\x98\x80");
  EXPECT_EQ(value[4], "中文");
}

TEST(JsonReaderTest, RepeatedKeysKeepTheLastValueInAGenericValue) {
  nlohmann::json value;
  ASSERT_EQ(read_document(R"({"b":1,"a":2,"b":3})", &value), "ok");
  // The second "b" replaces the 1 with 3. The keys come out sorted because nlohmann::json keeps
  // its objects in key order by default, not because of their place in the text.
  EXPECT_EQ(value.dump(), R"({"a":2,"b":3})");
}

TEST(JsonReaderTest, SkippingIgnoresTheNestingLimitButNotTheSyntax) {
  // Far beyond the 127 levels that reading allows. A skip that made a nested call for each level
  // would risk running out of stack here.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  JsonReader deep_reader(deep);
  EXPECT_TRUE(deep_reader.skip_value()) << deep_reader.error().text();
  EXPECT_TRUE(deep_reader.expect_end());

  const std::string objects = R"({"a":[{"b":{}},[],"x",-1.5e3,true,null]} )";
  JsonReader object_reader(objects);
  EXPECT_TRUE(object_reader.skip_value()) << object_reader.error().text();
  EXPECT_TRUE(object_reader.expect_end());

  // The missing colon lies two levels down, yet the column still counts from the start of the
  // line: the 2 is its 14th character.
  JsonReader broken(R"({"a":[1,{"b" 2}]})");
  EXPECT_FALSE(broken.skip_value());
  EXPECT_EQ(broken.error().text(), "expected `:` at line 1 column 14");
  EXPECT_EQ(broken.error().category(), JsonErrorCategory::syntax);
}

// A generic value takes far more memory than its text: a text from outside is read within a budget
// of values taken in, keys included.
TEST(JsonReaderTest, AValuePastTheBudgetIsRefusedWhereItBegins) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Containers, keys and plain values cost one each. "[1,2,3]" is an array and three numbers,
  // exactly 4; {"a":[1]} is an object, a key, an array and a number, also 4. In {"a":{"b":1}} the
  // two objects and two keys use up the budget, so the 1 is refused. The column is that of the
  // character just before the refused value: there the colon, column 10.
  const Case cases[] = {
      {"[1,2,3]", "ok"},
      {"[1,2,3,4]", "more than 4 values at line 1 column 7"},
      {"[[[[]]]]", "ok"},
      {"[[[[[]]]]]", "more than 4 values at line 1 column 4"},
      {"[true,null,\n false]", "ok"},
      {"[true,null,\n false,\"x\"]", "more than 4 values at line 2 column 7"},
      {R"({"a":[1]})", "ok"},
      {R"({"a":{"b":1}})", "more than 4 values at line 1 column 10"},
      {R"({"a":1,"b":2})", "more than 4 values at line 1 column 11"},
  };
  for (const Case& c : cases) {
    JsonReader in(c.input, 4);
    nlohmann::json value;
    const bool read = in.read_value(value) && in.expect_end();
    EXPECT_EQ(read ? "ok" : in.error().text(), c.expected) << c.input;
    if (!read) {
      // Running out of budget counts as a data error, unlike the syntax errors above: the text
      // itself may be good JSON.
      EXPECT_EQ(in.error().category(), JsonErrorCategory::data) << c.input;
    }
  }
}

TEST(JsonReaderTest, SkippedValuesCostNothingOfTheBudget) {
  const std::string text = R"({"skipped":[[1,2,3],{"x":[4,5,6]}],"kept":"v"})";
  JsonReader in(text, 4);
  std::string key;
  std::string kept;
  // Walks the object by hand, in the order the reader needs: next_member gives a key, then its
  // value has to be read or skipped before the next call. The first argument is true for the first
  // member and false afterwards.
  ASSERT_TRUE(in.begin_object());
  ASSERT_EQ(in.next_member(true, key), JsonReader::Step::item);
  ASSERT_TRUE(in.skip_value()) << in.error().text();
  ASSERT_EQ(in.next_member(false, key), JsonReader::Step::item);
  ASSERT_TRUE(in.read_string(kept)) << in.error().text();
  EXPECT_EQ(in.next_member(false, key), JsonReader::Step::end);
  EXPECT_EQ(kept, "v");

  // The same text read whole runs out at once: the object, the key "skipped" and two arrays make
  // 4, so the first number is refused. This shows that the walk above passed because of the skip.
  JsonReader all_taken(text, 4);
  nlohmann::json value;
  EXPECT_FALSE(all_taken.read_value(value));
  EXPECT_EQ(all_taken.error().text(), "more than 4 values at line 1 column 13");
}

TEST(JsonReaderTest, TypeErrorsDescribeTheValueFound) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // A scalar is read to its end so that the message can quote it, which puts the position at its
  // last character. An array or object is named by kind without being entered, so the position
  // stays before its bracket: column 1 for " [1]" and 0 for "{}". Input that isn't a value at all
  // gives its syntax error instead of a type error.
  const Case cases[] = {
      {"true", "invalid type: boolean `true`, expected a thing at line 1 column 4"},
      {"  null", "invalid type: null, expected a thing at line 1 column 6"},
      {"-1", "invalid type: integer `-1`, expected a thing at line 1 column 2"},
      {"80.0", "invalid type: floating point `80.0`, expected a thing at line 1 column 4"},
      {"\"a\\tb\"", "invalid type: string \"a\\tb\", expected a thing at line 1 column 6"},
      {" [1]", "invalid type: sequence, expected a thing at line 1 column 1"},
      {"{}", "invalid type: map, expected a thing at line 1 column 0"},
      {"x", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    JsonReader in(c.input);
    // The call returns false even when the value itself is well formed, so a reader can return its
    // result directly.
    EXPECT_FALSE(in.fail_invalid_type("a thing"));
    EXPECT_EQ(in.error().text(), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace brovanthe
