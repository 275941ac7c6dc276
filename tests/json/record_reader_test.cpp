/*
 * Checks that read_record fills a struct from a shape declared once, both from text through a
 * JsonReader and from an already parsed nlohmann value. A shape lists the fields: their names
 * match the members of an object, their order the elements of an array. Payment holds a Binding,
 * whose read_json overloads hand over to its own shape, so errors carry a path such as
 * binding.device_id. Tally adds fields that may be left out and then keep their initial values.
 */
#include "json/record_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace brovanthe {
namespace {

// A nested record declares its shape once and gets both readers from it.
struct Binding {
  std::string device_id;
  std::optional<std::string> origin;
};

// The struct's name is quoted in error messages, and the order of the fields fixes the array form:
// ["d","o"] sets device_id, then origin.
constexpr auto kBindingShape = json_record<Binding>(
    "struct Binding", json_field<&Binding::device_id>("device_id"), json_field<&Binding::origin>("origin"));

// One overload for each source, so that Binding can be a field of another record. From text the
// error stays in the reader; from a value it goes into `error`.
bool read_json(JsonReader& in, Binding& out) { return read_record(in, kBindingShape, out); }
bool read_json(const nlohmann::json& value, Binding& out, JsonError& error) {
  return read_record(value, kBindingShape, out, error);
}

struct Payment {
  std::int64_t amount = 0;
  std::string method;
  std::optional<std::uint64_t> count;
  Binding binding;
};

// Reordering these fields changes which element of the array form fills which member:
// [1,"m",7,["d","o"]] relies on this order. It also decides which missing field is named first,
// `amount` for an empty object.
constexpr auto kPaymentShape = json_record<Payment>(
    "struct Payment", json_field<&Payment::amount>("amount"), json_field<&Payment::method>("method"),
    json_field<&Payment::count>("count"), json_field<&Payment::binding>("binding"));

// Reads like a request body: the first value only, errors with their path.
std::string read_body(std::string_view text, Payment* out = nullptr) {
  JsonReader in(text);
  Payment payment;
  if (!read_record(in, kPaymentShape, payment)) return in.error().text_with_path();
  // Copied out only after success, so a failed read leaves the caller's Payment untouched.
  if (out != nullptr) *out = payment;
  return "ok";
}

std::string read_generic(std::string_view text, Payment* out = nullptr) {
  Payment payment;
  JsonError error;
  // nlohmann::json::parse throws on malformed text, so this helper is meant for inputs that are
  // valid JSON.
  if (!read_record(nlohmann::json::parse(text), kPaymentShape, payment, error)) return error.text_with_path();
  if (out != nullptr) *out = payment;
  return "ok";
}

// An empty `from_value` means that the input is tried as text only.
struct Case {
  std::string input;
  std::string from_text;
  std::string from_value;
};

TEST(RecordReaderTest, ReadsObjectsAndArraysFromTextAndFromValues) {
  // Both sources give the same message, but a parsed value has no position to report. Some
  // outcomes differ further: a repeated "amount" is refused in text, while a parsed value has
  // already merged the two, so the missing `method` is found instead. Names match by exact case,
  // so "Amount" is an unknown member and `amount` is missing. A missing field is reported at the
  // closing brace, as in column 25 of {"amount":1,"method":"m"}. In the array form the path uses
  // indexes: [3][0] is the device_id inside the fourth element.
  const Case cases[] = {
      {R"({"amount":-5,"method":"alipay","binding":{"device_id":"d"}})", "ok", "ok"},
      {R"({"binding":["d",null],"count":null,"method":"m","amount":9223372036854775807,"x":[[{}]]})", "ok",
       "ok"},
      {R"([1,"m",7,["d","o"]])", "ok", "ok"},
      {R"({"amount":1,"method":"m"})", "missing field `binding` at line 1 column 25",
       "missing field `binding`"},
      {R"({})", "missing field `amount` at line 1 column 2", "missing field `amount`"},
      {R"({"Amount":1})", "missing field `amount` at line 1 column 12", "missing field `amount`"},
      {R"({"method":null})", "method: invalid type: null, expected a string at line 1 column 14",
       "method: invalid type: null, expected a string"},
      {R"({"amount":1,"amount":1})", "duplicate field `amount` at line 1 column 21",
       "missing field `method`"},
      {R"({"amount":1.0})", "amount: invalid type: floating point `1.0`, expected i64 at line 1 column 13",
       "amount: invalid type: floating point `1.0`, expected i64"},
      {R"({"amount":"100"})", "amount: invalid type: string \"100\", expected i64 at line 1 column 15",
       "amount: invalid type: string \"100\", expected i64"},
      {R"({"amount":9223372036854775808})",
       "amount: invalid value: integer `9223372036854775808`, expected i64 at line 1 column 29",
       "amount: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"count":-1})", "count: invalid value: integer `-1`, expected usize at line 1 column 11",
       "count: invalid value: integer `-1`, expected usize"},
      {R"({"count":80.0})", "count: invalid type: floating point `80.0`, expected usize at line 1 column 13",
       "count: invalid type: floating point `80.0`, expected usize"},
      {R"({"count":18446744073709551616})",
       "count: invalid type: floating point `18446744073709552000.0`, expected usize at line 1 column 29",
       ""},
      {R"({"binding":{"device_id":5}})",
       "binding.device_id: invalid type: integer `5`, expected a string at line 1 column 25",
       "binding.device_id: invalid type: integer `5`, expected a string"},
      {R"({"binding":[]})",
       "binding: invalid length 0, expected struct Binding with 2 elements at line 1 column 13",
       "binding: invalid length 0, expected struct Binding with 2 elements"},
      {R"({"binding":["a",null,3]})", "binding: trailing characters at line 1 column 22",
       "binding: invalid length 3, expected fewer elements in array"},
      {R"({"binding":["a",null,]})", "binding: trailing comma at line 1 column 22", ""},
      {R"([1,"m",null,[7]])", "[3][0]: invalid type: integer `7`, expected a string at line 1 column 14",
       "[3][0]: invalid type: integer `7`, expected a string"},
      {R"("text")", "invalid type: string \"text\", expected struct Payment at line 1 column 6",
       "invalid type: string \"text\", expected struct Payment"},
      {R"({"zz":[1,{"a" 2}]})", "zz: expected `:` at line 1 column 15", ""},
      {R"({"amount":1 "method":"m"})", "expected `,` or `}` at line 1 column 13", ""},
      {R"({"amount":1,"method":"m","binding":["d",null]} trailing [)", "ok", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_body(c.input), c.from_text) << "text: " << c.input;
    if (!c.from_value.empty()) {
      EXPECT_EQ(read_generic(c.input), c.from_value) << "value: " << c.input;
    }
  }
}

TEST(RecordReaderTest, MissingAndNullOptionalsBothHaveNoValue) {
  Payment absent;
  Payment null;
  ASSERT_EQ(read_body(R"({"amount":1,"method":"m","binding":{"device_id":"d"}})", &absent), "ok");
  ASSERT_EQ(
      read_body(R"({"amount":1,"method":"m","count":null,"binding":{"device_id":"d","origin":null}})", &null),
      "ok");
  EXPECT_FALSE(absent.count.has_value());
  EXPECT_FALSE(null.count.has_value());
  EXPECT_FALSE(null.binding.origin.has_value());

  Payment full;
  // The array form must give all its elements here; 2^64 - 1 is the largest number `count` can
  // hold.
  ASSERT_EQ(read_generic(R"([-7,"m",18446744073709551615,["d","o"]])", &full), "ok");
  EXPECT_EQ(full.amount, -7);
  EXPECT_EQ(full.count, std::optional<std::uint64_t>(18446744073709551615ULL));
  EXPECT_EQ(full.binding.origin, std::optional<std::string>("o"));
}

TEST(RecordReaderTest, UnknownMembersMayNestToAnyDepthAndMustStillBeWellFormed) {
  // Deeper than the 127 levels allowed when a generic value is read: an unknown member is skipped,
  // not taken in.
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  EXPECT_EQ(read_body(R"({"amount":1,"x":)" + deep + R"(,"method":"m","binding":["d",null]})"), "ok");
  // The unclosed brackets show that a skipped member is still checked, and that its name goes into
  // the path. The column is the 5 characters of {"x": plus 1000 brackets.
  EXPECT_EQ(read_body("{\"x\":" + std::string(1000, '[')),
            "x: EOF while parsing a list at line 1 column 1005");
}

// Defaulted fields keep their initial values when absent, even from the end of the array form;
// a field before them is still required there.
struct Tally {
  std::string label;
  // Neither -1 nor "initial" below is what an empty member would hold, so the test can tell a
  // default that was kept from a value that was reset.
  std::int64_t count = -1;
  Binding binding{"initial", std::nullopt};
};

// `label` stays required and comes first, so the array form can be cut short after it: ["a"]
// leaves both defaults and ["a",5] the last one.
constexpr auto kTallyShape = json_record<Tally>("struct Tally", json_field<&Tally::label>("label"),
                                                json_defaulted_field<&Tally::count>("count"),
                                                json_defaulted_field<&Tally::binding>("binding"));

TEST(RecordReaderTest, DefaultedFieldsMayBeLeftOutOfBothForms) {
  struct TallyCase {
    std::string input;
    std::string outcome;
    std::int64_t count;
    std::string device_id;
  };
  // Leaving a field out isn't the same as giving null, which `count` refuses because it is not an
  // optional. An empty array fails for want of `label`, though its message counts all 3 elements.
  // Defaulted fields may still not be repeated, and a fourth element is refused where it stands,
  // at column 19.
  const TallyCase cases[] = {
      {R"({"label":"a"})", "ok", -1, "initial"},
      {R"(["a"])", "ok", -1, "initial"},
      {R"(["a",5])", "ok", 5, "initial"},
      {R"(["a",5,["d",null]])", "ok", 5, "d"},
      {R"({"binding":{"device_id":"d"},"label":"a"})", "ok", -1, "d"},
      {R"([])", "invalid length 0, expected struct Tally with 3 elements at line 1 column 2", 0, ""},
      {R"(["a",5,["d",null],1])", "trailing characters at line 1 column 19", 0, ""},
      {R"({"label":"a","count":null})", "count: invalid type: null, expected i64 at line 1 column 25", 0, ""},
      {R"({"label":"a","count":1,"count":1})", "duplicate field `count` at line 1 column 31", 0, ""},
  };
  for (const TallyCase& c : cases) {
    JsonReader in(c.input);
    Tally tally;
    const bool read = read_record(in, kTallyShape, tally);
    EXPECT_EQ(read ? "ok" : in.error().text_with_path(), c.outcome) << c.input;
    // Rows that expect an error have no result to compare, so their last two columns are just
    // fillers.
    if (!read) continue;
    EXPECT_EQ(tally.count, c.count) << c.input;
    EXPECT_EQ(tally.binding.device_id, c.device_id) << c.input;

    // A fresh Tally, so values left by the first read can't hide a default that the second one
    // failed to keep.
    Tally from_value;
    JsonError error;
    EXPECT_TRUE(read_record(nlohmann::json::parse(c.input), kTallyShape, from_value, error)) << c.input;
    EXPECT_EQ(from_value.count, c.count) << c.input;
  }
}

}  // namespace
}  // namespace brovanthe
