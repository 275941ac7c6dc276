/*
 * Checks how a TOML value is read as one of a fixed list of names, given either as a string or as
 * a table with one key. A helper parses a small document and passes its `v` to the reader with one
 * callback for each kind of refusal. Each callback words its error differently, so the message
 * shows which one ran and with what arguments.
 */
#include "toml/toml_variant.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <array>
#include <sstream>
#include <string>

namespace brovanthe {
namespace {

constexpr std::array<std::string_view, 3> kNames = {"alpha", "beta", "gamma"};

// Reads the `v` of a document; each refusal says which one it is and what it was handed.
Result<std::size_t> read_v(std::string_view document) {
  // The table must outlive the read, which works on a node inside it. Each document has to define
  // `v`, as the lookup below is dereferenced unchecked.
  const toml::table root = toml::parse(document);
  return read_toml_variant(
      *root.get("v"), kNames,
      {
          .not_name_or_table = [] { return Error("not a name or table"); },
          .not_one_key = [](std::size_t key_count) { return Error(fmt::format("{} keys", key_count)); },
          .unknown_name = [](std::string_view name) { return Error(fmt::format("unknown `{}`", name)); },
          .value_under_name =
              [](std::string_view name, const toml::node& value) {
                std::ostringstream kind;
                kind << value.type();
                return Error(
                    fmt::format("{} under `{}` at column {}", kind.str(), name, value.source().begin.column));
              },
      });
}

// The expected index is the name's place in the list, so gamma gives 2. A header such as [v.alpha]
// makes `v` a table with the single key alpha, the same as the inline form.
TEST(TomlVariantTest, ReadsTheNameAndTheOneKeyTableForms) {
  struct Case {
    std::string_view document;
    std::size_t index;
  };
  const Case cases[] = {
      {R"(v = "alpha")", 0},        {R"(v = 'gamma')", 2}, {R"(v = { beta = {} })", 1},
      {R"(v = { gamma = [] })", 2}, {"[v.alpha]\n", 0},    {"[v]\nbeta = []\n", 1},
  };
  for (const Case& c : cases) {
    const Result<std::size_t> index = read_v(c.document);
    ASSERT_TRUE(index) << c.document << ": " << index.error().message();
    EXPECT_EQ(*index, c.index) << c.document;
  }
}

TEST(TomlVariantTest, RefusesEachWrongFormThroughItsOwnRefusal) {
  struct Case {
    std::string_view document;
    std::string_view message;
  };
  // Column 14 is where the value starts, counted from 1: in v = { beta = 1 } the brace is at 5,
  // beta at 7 to 10, the second equals sign at 12 and the 1 at 14.
  const Case cases[] = {
      {R"(v = "Alpha")", "unknown `Alpha`"},
      {R"(v = "")", "unknown ``"},
      {R"(v = { delta = {} })", "unknown `delta`"},
      // The name is checked before what it holds.
      {R"(v = { delta = 1 })", "unknown `delta`"},
      {R"(v = {})", "0 keys"},
      {R"(v = { alpha = {}, beta = {} })", "2 keys"},
      {R"(v = { beta = 1 })", "integer under `beta` at column 14"},
      {R"(v = { beta = [1] })", "array under `beta` at column 14"},
      {R"(v = { beta = { x = 1 } })", "table under `beta` at column 14"},
      {R"(v = { beta = "" })", "string under `beta` at column 14"},
      {R"(v = 1)", "not a name or table"},
      {R"(v = ["alpha"])", "not a name or table"},
      {R"(v = 1979-05-27)", "not a name or table"},
  };
  for (const Case& c : cases) {
    const Result<std::size_t> index = read_v(c.document);
    // Stops here on an unexpected success, since there would be no error to read below.
    ASSERT_FALSE(index) << c.document;
    EXPECT_EQ(index.error().message(), c.message) << c.document;
  }
}

}  // namespace
}  // namespace brovanthe
