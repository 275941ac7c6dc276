/*
 * Checks the two JsonWriter implementations against the same values. CompactJsonWriter appends
 * text to a string in the order the members are written; DocumentJsonWriter builds a document that
 * is taken out at the end and has its keys sorted. Cursor and View describe themselves once in
 * serialize, which serves both writers. The other tests cover string escaping and generic nlohmann
 * values, including very deep ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json/compact_json_writer.h"
#include "json/document_json_writer.h"

namespace brovanthe {
namespace {

struct Cursor {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  bool hidden = false;

  void serialize(JsonWriter& out) const {
    out.begin_object();
    write_member(out, "row", row);
    write_member(out, "column", column);
    write_member(out, "hidden", hidden);
    out.end_object();
  }
};

// The free function through which a Cursor is written as an element of View's `cursors`.
void write_json(JsonWriter& out, const Cursor& cursor) { cursor.serialize(out); }

struct View {
  std::optional<std::string> active;
  std::string type = "view";
  std::vector<Cursor> cursors;
  std::int64_t balance = 0;
  std::vector<std::uint8_t> colour;

  // The order of these calls sets the order in compact text, not the order of the fields: `active`
  // is declared first but written second.
  void serialize(JsonWriter& out) const {
    out.begin_object();
    write_member(out, "type", type);
    write_member(out, "active", active);
    write_member(out, "cursors", cursors);
    write_member(out, "balance", balance);
    write_member(out, "colour", colour);
    out.end_object();
  }
};

std::string compact(const View& view) {
  std::string text;
  CompactJsonWriter writer(text);
  view.serialize(writer);
  return text;
}

std::string as_document(const View& view) {
  DocumentJsonWriter writer;
  view.serialize(writer);
  return to_compact_text(writer.take_document());
}

TEST(JsonWriterTest, EscapesOnlyQuotesBackslashesAndControlBytes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Control bytes use a short escape where JSON has one and four lower-case hex digits otherwise.
  // The slash, 0x7f and UTF-8 text pass unchanged.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\work\\shot.jpg", "\"C:\\\\work\\\\shot.jpg\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\0\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"终端已调整", "\"终端已调整\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.expected) << c.expected;
  }
}

TEST(JsonWriterTest, CompactFormKeepsDeclaredOrderAndWritesNullForAbsent) {
  View view;
  view.cursors = {{0, 2, false}, {3, 4, true}};
  // The lowest value has no positive counterpart in 64 bits, so writing it by negating first would
  // overflow.
  view.balance = std::numeric_limits<std::int64_t>::min();
  // The bytes must come out as numbers in an array, not as characters.
  view.colour = {225, 232, 240};
  EXPECT_EQ(compact(view),
            R"({"type":"view","active":null,"cursors":[{"row":0,"column":2,"hidden":false},)"
            R"({"row":3,"column":4,"hidden":true}],"balance":-9223372036854775808,"colour":[225,232,240]})");
  view = View{};
  view.active = "x";
  view.cursors = {{std::numeric_limits<std::uint64_t>::max(), 0, false}};
  EXPECT_EQ(
      compact(view),
      R"({"type":"view","active":"x","cursors":[{"row":18446744073709551615,"column":0,"hidden":false}],)"
      R"("balance":0,"colour":[]})");
}

TEST(JsonWriterTest, DocumentFormSortsKeysByByteAtEveryLevel) {
  View view;
  view.cursors = {{0, 2, false}};
  view.type = "a\"b";
  EXPECT_EQ(
      as_document(view),
      R"({"active":null,"balance":0,"colour":[],"cursors":[{"column":2,"hidden":false,"row":0}],"type":"a\"b"})");
}

TEST(JsonWriterTest, DocumentFormOrdersUpperCaseBeforeLowerCase) {
  DocumentJsonWriter writer;
  writer.begin_object();
  // Byte order puts "B" (0x42) before "_" (0x5f) and "a" (0x61), and "a" before the longer "aa".
  for (const char* key : {"b", "a", "B", "_", "aa"}) write_member(writer, key, std::uint64_t{1});
  writer.end_object();
  EXPECT_EQ(to_compact_text(writer.take_document()), R"({"B":1,"_":1,"a":1,"aa":1,"b":1})");
}

TEST(JsonWriterTest, GenericValuesAreWrittenWithTheProtocolsEscaping) {
  // A braced list of pairs that start with strings becomes an object; the inner list becomes an
  // array. 80.0 must keep its fraction so that it reads back as a float.
  const nlohmann::json value = {{"z", {1, -2, 2.5, 80.0, nullptr, true}}, {"a", "\x1b[0m"}};
  std::string text;
  CompactJsonWriter writer(text);
  write_json(writer, value);
  EXPECT_EQ(text, R"({"a":"\u001b[0m","z":[1,-2,2.5,80.0,null,true]})");
}

TEST(JsonWriterTest, GenericValuesOfAnyDepthAreWrittenWithoutRecursion) {
  // Built and released a level at a time: the library's own copy would recurse.
  constexpr std::size_t kDepth = 100000;
  nlohmann::json value = nlohmann::json::array();
  nlohmann::json* innermost = &value;
  for (std::size_t level = 1; level < kDepth; ++level) {
    // Odd levels add an object holding an array under "k", even levels a bare array. `innermost`
    // thus points at an array again after each round, ready for push_back.
    innermost->push_back(level % 2 == 0 ? nlohmann::json::array() : nlohmann::json::object());
    innermost = &innermost->back();
    if (innermost->is_object()) innermost = &((*innermost)["k"] = nlohmann::json::array());
  }
  std::string text;
  CompactJsonWriter writer(text);
  write_json(writer, value);

  // Rebuilds the text from the same odd and even rule, closing in reverse. With a depth of 3 it
  // would be [{"k":[[]]}].
  std::string expected = "[";
  for (std::size_t level = 1; level < kDepth; ++level) expected += level % 2 == 0 ? "[" : "{\"k\":[";
  for (std::size_t level = kDepth - 1; level >= 1; --level) expected += level % 2 == 0 ? "]" : "]}";
  expected += "]";
  EXPECT_EQ(text.size(), expected.size());
  // Compared as a bool so that a failure prints 80 characters and not two texts of about half a
  // million.
  EXPECT_TRUE(text == expected) << text.substr(0, 80);
}

}  // namespace
}  // namespace brovanthe
