/*
 * Checks the TOML form of a terminal target in both directions. The reading tests run tables of
 * small documents through read_last_target, which parses the text and hands the node under
 * `last_target` to the reader. The writing tests build a table, write a target into it and read it
 * back, so they rest on the reader being right.
 */
#include "protocol/toml/terminal_target_toml.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <sstream>
#include <string>

namespace brovanthe {
namespace {

// Reads the `last_target` of a TOML document, as the desktop state file holds it.
Result<TerminalTarget> read_last_target(std::string_view document) {
  const toml::table root = toml::parse(document);
  const toml::node* node = root.get("last_target");
  // The function returns a value, so a fatal ASSERT cannot be used; ADD_FAILURE records the
  // failure and the returned error then ends the case.
  if (node == nullptr) {
    ADD_FAILURE() << "no last_target in: " << document;
    return Error("no last_target");
  }
  return read_terminal_target_toml(*node);
}

TEST(TerminalTargetTomlTest, ReadsTheNameStringAndTheOneKeyTableForms) {
  struct Case {
    std::string document;
    TerminalTarget expected;
  };
  // Both string quotings are accepted, and so is a table whose single key is the name, over an
  // empty table or an empty array. The `[last_target.quenderly]` header parses to the same nested
  // table as the inline form.
  const Case cases[] = {
      {R"(last_target = "shell")", TerminalTarget::Shell},
      {R"(last_target = 'codex')", TerminalTarget::Codex},
      {R"(last_target = { claude = {} })", TerminalTarget::Claude},
      {R"(last_target = { brindaq = [] })", TerminalTarget::Brindaq},
      {"[last_target.quenderly]\n", TerminalTarget::Quenderly},
  };
  for (const Case& c : cases) {
    const Result<TerminalTarget> target = read_last_target(c.document);
    ASSERT_TRUE(target) << c.document << ": " << target.error().message();
    EXPECT_EQ(*target, c.expected) << c.document;
  }
}

TEST(TerminalTargetTomlTest, RefusesEveryOtherValue) {
  struct Case {
    std::string document;
    std::string expected_message;
  };
  // Names are case-sensitive. The number of keys matters even if the names are known: `{ codex =
  // {}, shell = {} }` is refused for its 2 keys. With one known key, the value below it must be an
  // empty container, so `[1]` and `"x"` fail.
  const Case cases[] = {
      {R"(last_target = "Codex")",
       "unknown variant `Codex`, expected one of `shell`, `codex`, `claude`, `brindaq`, `quenderly`"},
      {R"(last_target = "")",
       "unknown variant ``, expected one of `shell`, `codex`, `claude`, `brindaq`, `quenderly`"},
      {R"(last_target = {})", "invalid target table with 0 keys, expected a table with a single key"},
      {R"(last_target = { codex = {}, shell = {} })",
       "invalid target table with 2 keys, expected a table with a single key"},
      {R"(last_target = { codec = {} })",
       "unknown variant `codec`, expected one of `shell`, `codex`, `claude`, `brindaq`, `quenderly`"},
      {R"(last_target = { codex = { a = 1 } })",
       "invalid value under target `codex`, expected an empty table or array"},
      {R"(last_target = { codex = [1] })",
       "invalid value under target `codex`, expected an empty table or array"},
      {R"(last_target = { codex = "x" })",
       "invalid value under target `codex`, expected an empty table or array"},
      {R"(last_target = 3)", "invalid type: integer, expected a target name or a table with a single key"},
      {R"(last_target = ["codex"])",
       "invalid type: array, expected a target name or a table with a single key"},
      {R"(last_target = true)", "invalid type: boolean, expected a target name or a table with a single key"},
  };
  for (const Case& c : cases) {
    const Result<TerminalTarget> target = read_last_target(c.document);
    ASSERT_FALSE(target) << c.document;
    EXPECT_EQ(target.error().message(), c.expected_message) << c.document;
  }
}

TEST(TerminalTargetTomlTest, WritesABasicStringThatReadsBack) {
  for (const TerminalTarget target : kAllTerminalTargets) {
    toml::table entry;
    write_terminal_target_toml(entry, "last_target", target);
    // toml++ prefers literal strings by default; the state file is written with basic strings.
    std::ostringstream text;
    text << toml::toml_formatter(
        entry, toml::toml_formatter::default_flags & ~toml::format_flags::allow_literal_strings);
    // Comparing the whole text also shows that nothing else is written, not even a final newline.
    EXPECT_EQ(text.str(), "last_target = \"" + std::string(target_name(target)) + "\"");

    const Result<TerminalTarget> read = read_last_target(text.str());
    ASSERT_TRUE(read) << text.str();
    EXPECT_EQ(*read, target);
  }
}

TEST(TerminalTargetTomlTest, WritingReplacesAnEarlierValue) {
  toml::table entry;
  // The earlier value has the table form, so the write has to change the kind of node and not just
  // its contents.
  entry.insert("last_target", toml::table{{"codex", toml::table{}}});
  write_terminal_target_toml(entry, "last_target", TerminalTarget::Claude);
  const Result<TerminalTarget> read = read_terminal_target_toml(*entry.get("last_target"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, TerminalTarget::Claude);
  // The reader accepts `{ claude = {} }` too, so reading Claude back would not prove that the
  // table gave way to a string.
  EXPECT_TRUE(entry.get("last_target")->is_string());
}

}  // namespace
}  // namespace brovanthe
