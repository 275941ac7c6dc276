/*
 * Checks SortedJsonWriter against DocumentJsonWriter, which serves as the reference for key order,
 * repeated keys and escaping. A test case is a script, a function that drives any JsonWriter, so
 * one sequence of calls can be replayed on both writers and the two texts compared. The first test
 * also holds both texts to hand-written expectations. The second replays seeded random scripts and
 * asks only that the writers agree.
 */
#include "json/sorted_json_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "json/document_json_writer.h"

namespace brovanthe {
namespace {

using Script = std::function<void(JsonWriter&)>;

// The text is declared before the writer so that it outlives the writer that was built on it.
std::string sorted_text(const Script& script) {
  std::string text;
  SortedJsonWriter writer(text);
  script(writer);
  return text;
}

// Here the document is built first and turned into text only after the script has ended.
std::string document_text(const Script& script) {
  DocumentJsonWriter writer;
  script(writer);
  return to_compact_text(writer.take_document());
}

// A random value: objects (keys drawn from a small set, so some repeat) and
// arrays nested a few levels, and every kind of scalar.
void write_random(JsonWriter& out, std::mt19937& random, int depth) {
  // Both bounds of the distribution are inclusive, so pick(6) gives 0 to 5; the count must be at
  // least 1.
  const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
  // By byte these sort as empty, \x01, B, _, a, aa, b, text and the z key, so upper case,
  // prefixes, a control character and non-ASCII bytes all take part.
  static const std::vector<std::string> keys = {"a", "B", "b", "aa", "_", "z\xc3\xa9", "", "text", "\x01"};
  // From depth 4 on, 2 + pick(6) gives 2 to 7, which leaves out objects and arrays and so ends the
  // recursion.
  const int kind = depth >= 4 ? 2 + pick(6) : pick(8);
  switch (kind) {
    case 0: {
      out.begin_object();
      for (int count = pick(6); count > 0; --count) {
        out.key(keys[pick(static_cast<int>(keys.size()))]);
        write_random(out, random, depth + 1);
      }
      out.end_object();
      break;
    }
    case 1: {
      out.begin_array();
      for (int count = pick(5); count > 0; --count) write_random(out, random, depth + 1);
      out.end_array();
      break;
    }
    case 2:
      // The added quote, backslash and line feed make every string value need escaping.
      out.string(keys[pick(static_cast<int>(keys.size()))] + "\"\\\n");
      break;
    case 3:
      out.unsigned_integer(random());
      break;
    case 4:
      // Widened to signed 64 bits before the minus, since negating the generator's unsigned result
      // would wrap instead of going below zero.
      out.signed_integer(-static_cast<std::int64_t>(random()));
      break;
    case 5:
      // Eighths are exact in binary: 1 gives 0.125, and a multiple of 8 such as 80 gives the whole
      // number 10.0.
      out.floating(pick(1000) / 8.0);
      break;
    case 6:
      out.boolean(pick(2) == 0);
      break;
    default:
      out.null();
      break;
  }
}

TEST(SortedJsonWriterTest, WritesWhatTheSortedDocumentWrites) {
  struct Case {
    const char* name;
    Script script;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"keys by byte, upper case first",
       [](JsonWriter& out) {
         out.begin_object();
         for (const char* key : {"b", "a", "B", "_", "aa"}) write_member(out, key, std::uint64_t{1});
         out.end_object();
       },
       R"({"B":1,"_":1,"a":1,"aa":1,"b":1})"},
      {"a key written twice keeps its last value",
       [](JsonWriter& out) {
         out.begin_object();
         write_member(out, "k", std::uint64_t{1});
         write_member(out, "a", true);
         write_member(out, "k", std::uint64_t{2});
         out.end_object();
       },
       R"({"a":true,"k":2})"},
      {"sorted at every depth, arrays in order",
       [](JsonWriter& out) {
         out.begin_object();
         out.key("type");
         out.string("terminal");
         out.key("lines");
         out.begin_array();
         for (int i = 0; i < 2; ++i) {
           out.begin_object();
           // The empty text comes second on purpose: sorting the array elements by content would
           // move it ahead of "x".
           write_member(out, "text", i == 0 ? "x" : "");
           write_member(out, "fg", std::uint64_t{7});
           out.key("cells");
           out.begin_array();
           out.end_array();
           out.end_object();
         }
         out.end_array();
         out.key("empty");
         out.begin_object();
         out.end_object();
         out.end_object();
       },
       R"({"empty":{},"lines":[{"cells":[],"fg":7,"text":"x"},{"cells":[],"fg":7,"text":""}],"type":"terminal"})"},
      {"a shorter object after a longer one at the same depth",
       [](JsonWriter& out) {
         out.begin_array();
         out.begin_object();
         write_member(out, "b", std::uint64_t{1});
         write_member(out, "a", std::uint64_t{2});
         out.end_object();
         // Has one member where its predecessor had two, so a member left over from that depth
         // would show in the output.
         out.begin_object();
         write_member(out, "c", std::uint64_t{3});
         out.end_object();
         out.end_array();
       },
       R"([{"a":2,"b":1},{"c":3}])"},
      {"a scalar alone", [](JsonWriter& out) { out.string("\x1b[0m"); }, R"("\u001b[0m")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted_text(c.script), c.expected) << c.name;
    EXPECT_EQ(document_text(c.script), c.expected) << c.name;
  }
}

TEST(SortedJsonWriterTest, AgreesWithTheDocumentOnRandomValues) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    // The engine is created inside the script, so each replay starts from the same seed; an engine
    // shared by both runs would hand the second writer different values.
    const Script script = [seed](JsonWriter& out) {
      std::mt19937 random(seed);
      write_random(out, random, 0);
    };
    ASSERT_EQ(sorted_text(script), document_text(script)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace brovanthe
