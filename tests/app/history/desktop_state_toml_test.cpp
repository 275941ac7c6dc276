/*
 * Pins the TOML form of the desktop state from both sides: the writer is compared byte for byte,
 * and the reader is given text it must accept or refuse as a whole. Between the two, states are
 * written and read back to show that nothing is lost on the way. The accepting and refusing tests
 * are tables of named rows, and the name is printed when a row fails. The sample state is const
 * and shared, so a test that needs a variation copies it first.
 */
#include "app/history/desktop_state_toml.h"

#include <gtest/gtest.h>

#include <string>

namespace brovanthe {
namespace {

// Braces fill the members in order: the history, then the workspace's ids and active id, then the
// upgrade day. The second entry holds quotes, a backslash and an empty resume id, so the one
// sample also covers escaping and empty values.
const DesktopPersistedState kTwoEntries{
    {{"quenderly:/home/ann/tetra", "/home/ann/tetra", 1700000000, TerminalTarget::Quenderly, "conv-1"},
     {"quenderly:/srv/a \"b\"\\c", "/srv/a \"b\"\\c", 5, TerminalTarget::Shell, ""}},
    {{"quenderly:/home/ann/tetra", "quenderly:/srv/a \"b\"\\c"}, "quenderly:/home/ann/tetra"},
    {19700}};

// The whole text is compared, so a moved key, a lost blank line or a skipped empty value fails. In
// the file the folder name "b"\c becomes \"b\"\\c, and the empty resume id is still written.
TEST(DesktopStateToml, WritesEveryKeyInRecordOrder) {
  EXPECT_EQ(write_desktop_state_toml(kTwoEntries),
            "[[path_history]]\n"
            "entry_id = \"quenderly:/home/ann/tetra\"\n"
            "path = \"/home/ann/tetra\"\n"
            "last_access_epoch_secs = 1700000000\n"
            "last_target = \"quenderly\"\n"
            "resume_session_id = \"conv-1\"\n"
            "\n"
            "[[path_history]]\n"
            "entry_id = \"quenderly:/srv/a \\\"b\\\"\\\\c\"\n"
            "path = \"/srv/a \\\"b\\\"\\\\c\"\n"
            "last_access_epoch_secs = 5\n"
            "last_target = \"shell\"\n"
            "resume_session_id = \"\"\n"
            "\n"
            "[workspace]\n"
            "entry_ids = [\"quenderly:/home/ann/tetra\", \"quenderly:/srv/a \\\"b\\\"\\\\c\"]\n"
            "active_entry_id = \"quenderly:/home/ann/tetra\"\n"
            "\n"
            "[upgrade]\n"
            "last_prompt_epoch_day = 19700\n");
}

// With no entries there is no [[path_history]] header to write, so the key appears with an empty
// array. It has to come before [workspace], because in TOML a key after a table header belongs to
// that table.
TEST(DesktopStateToml, TheEmptyStateStartsWithAnEmptyHistoryArray) {
  EXPECT_EQ(write_desktop_state_toml({}),
            "path_history = []\n"
            "\n"
            "[workspace]\n"
            "entry_ids = []\n"
            "active_entry_id = \"\"\n"
            "\n"
            "[upgrade]\n"
            "last_prompt_epoch_day = 0\n");
}

TEST(DesktopStateToml, WrittenStatesReadBackUnchanged) {
  DesktopPersistedState awkward = kTwoEntries;
  // Line breaks and the control bytes 01 and 7F may not stand raw in a quoted TOML string, so this
  // path reads back only if the writer escapes them. The letters outside ASCII must come through
  // as well.
  awkward.path_history[1].path = "/tmp/line\nbreak\ttab\x01\x7F/ünï/文件夹";
  // An empty id is still a list element and must not be dropped.
  awkward.workspace.entry_ids.push_back("");
  for (const auto& state : {DesktopPersistedState{}, kTwoEntries, awkward}) {
    auto read = read_desktop_state_toml(write_desktop_state_toml(state));
    ASSERT_TRUE(read.ok()) << read.error().chain();
    EXPECT_EQ(*read, state);
  }
}

// A record may be a table with keys or an array with its values in field order. Workspace and
// upgrade values may be missing and take their defaults; unknown keys and surplus array values are
// ignored.
TEST(DesktopStateToml, AcceptsTablesArraysAndMissingOptionalKeys) {
  const PathHistoryEntry shell{"k", "/p", 3, TerminalTarget::Shell, "r"};
  struct Case {
    const char* name;
    const char* text;
    DesktopPersistedState expected;
  } cases[] = {
      {"an empty file", "", {}},
      {"only comments and unknown keys",
       "# note\nextra = 1\n[workspace]\nzoom = true\n[upgrade]\nother = \"x\"\n[more]\na = 1\n",
       {}},
      {"history entries as arrays of five values and inline tables",
       "path_history = [[\"k\", \"/p\", 3, \"shell\", \"r\", \"ignored\"],"
       " {entry_id = \"k\", path = \"/p\", last_access_epoch_secs = 3, last_target = \"shell\","
       " resume_session_id = \"r\", unknown = [1]}]\n",
       {{shell, shell}, {}, {}}},
      {"a target given as a table with one key",
       "[[path_history]]\nentry_id = \"k\"\npath = \"/p\"\nlast_access_epoch_secs = 3\n"
       "last_target = { shell = {} }\nresume_session_id = \"r\"\n",
       {{shell}, {}, {}}},
      {"workspace and upgrade as arrays, trailing values defaulted",
       "workspace = [[\"a\", \"b\"], \"b\"]\nupgrade = [7]\n",
       {{}, {{"a", "b"}, "b"}, {7}}},
      {"workspace as a short array", "workspace = [[\"a\"]]\nupgrade = []\n", {{}, {{"a"}, ""}, {0}}},
      {"workspace with the active id only", "[workspace]\nactive_entry_id = \"x\"\n", {{}, {{}, "x"}, {}}},
  };
  for (const auto& c : cases) {
    auto read = read_desktop_state_toml(c.text);
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().chain();
    EXPECT_EQ(*read, c.expected) << c.name;
  }
}

// One bad value gives an error and no partly filled state. The head, a time and the tail together
// form a valid entry, so a row that replaces one piece fails because of that piece.
TEST(DesktopStateToml, RefusesTheWholeDocumentForOneBadValue) {
  const std::string entry_head = "[[path_history]]\nentry_id = \"k\"\npath = \"/p\"\n";
  const std::string entry_tail = "last_target = \"shell\"\nresume_session_id = \"\"\n";
  const std::string good_time = "last_access_epoch_secs = 3\n";
  struct Case {
    const char* name;
    std::string text;
    // Only a part of the message, searched for below, so the wording around it may change without
    // breaking the row.
    const char* error;
  } cases[] = {
      {"not UTF-8", "[workspace]\nactive_entry_id = \"\xFF\"\n", "not valid UTF-8"},
      {"not TOML", "[workspace\n", "at line 1"},
      {"a key given twice", "[upgrade]\nlast_prompt_epoch_day = 1\nlast_prompt_epoch_day = 2\n", "line 3"},
      {"a history entry without its resume id", entry_head + good_time + "last_target = \"shell\"\n",
       "missing field `resume_session_id`"},
      {"a history entry array of four values", "path_history = [[\"k\", \"/p\", 3, \"shell\"]]\n",
       "missing field `resume_session_id`"},
      {"a negative time", entry_head + "last_access_epoch_secs = -1\n" + entry_tail, "integer of 0 or more"},
      {"a float time", entry_head + "last_access_epoch_secs = 1.5\n" + entry_tail, "integer of 0 or more"},
      {"a quoted time", entry_head + "last_access_epoch_secs = \"3\"\n" + entry_tail, "integer of 0 or more"},
      {"a target in another case",
       entry_head + good_time + "last_target = \"Shell\"\nresume_session_id = \"\"\n", "Shell"},
      {"an unknown target", entry_head + good_time + "last_target = \"vim\"\nresume_session_id = \"\"\n",
       "vim"},
      {"a record as a plain value", "workspace = \"a\"\n", "expected a table or an array"},
      {"history as a table", "[path_history]\nentry_id = \"k\"\n", "expected an array"},
      {"an entry id that is a number", "[workspace]\nentry_ids = [1]\n", "expected a string"},
      {"a boolean day", "[upgrade]\nlast_prompt_epoch_day = true\n", "integer of 0 or more"},
  };
  for (const auto& c : cases) {
    auto read = read_desktop_state_toml(c.text);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_NE(read.error().message().find(c.error), std::string::npos)
        << c.name << ": " << read.error().message();
  }
}

}  // namespace
}  // namespace brovanthe
