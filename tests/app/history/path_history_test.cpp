/*
 * Checks how opened folders are remembered and matched to agent conversations. A path is reduced
 * to its display form, and that form behind a fixed prefix is the entry's key. Upserting changes a
 * list in place on each open, while normalizing returns a list with one entry per key in display
 * order. The resume tests put a scripted store behind the conversation list and look sessions up
 * by target and folder.
 */
#include "app/history/path_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/history/path_history_resume.h"
#include "app/history/scripted_conversation_store.h"

namespace brovanthe {
namespace {

using test_support::ScriptedConversationStore;

// The id is one that no path produces, so a test that later sees a proper key knows the code
// computed it from the path.
PathHistoryEntry entry(std::string path, std::uint64_t time,
                       TerminalTarget target = TerminalTarget::Quenderly, std::string resume = "") {
  return {"old-id", std::move(path), time, target, std::move(resume)};
}

std::vector<std::string> paths_of(const PathHistory& history) {
  std::vector<std::string> paths;
  for (const auto& e : history) paths.push_back(e.path);
  return paths;
}

TEST(DisplayPath, KeepsPosixPathsAndDropsVerbatimPrefixesAndBlanks) {
  // Two literals are split before "ann" because a hex escape takes in every hex digit that
  // follows, and "a" is one.
  struct Case {
    std::string path;
    std::string display;
  } cases[] = {
      {"/home/ann/games/tetra", "/home/ann/games/tetra"},
      {"  /home/ann/games/tetra \t\n", "/home/ann/games/tetra"},
      {"/srv/Mixed Case/dir/", "/srv/Mixed Case/dir/"},
      {"\xE3\x80\x80/home/ann\xE3\x80\x80", "/home/ann"},  // ideographic spaces are white space
      {"/home/\xFF"
       "ann",
       "/home/\xEF\xBF\xBD"
       "ann"},
      {"\\\\?\\UNC\\server\\share\\game", "\\\\server\\share\\game"},
      {"\\\\?\\C:\\games\\tetra", "C:\\games\\tetra"},
      {"\\\\?\\", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_path(c.path), c.display) << c.path;
    // The key is built from the display form, not the raw path, so spellings that differ only in
    // outer blanks share one key.
    EXPECT_EQ(path_history_key(c.path), "quenderly:" + c.display) << c.path;
  }
  EXPECT_TRUE(same_display_path("/home/ann ", "/home/ann"));
  // Letter case is part of the folder's identity.
  EXPECT_FALSE(same_display_path("/home/Ann", "/home/ann"));
}

// The first path ends in a blank and is stored without it, which is why the next open finds the
// same entry.
TEST(UpsertPathHistory, OneEntryPerFolderRefreshedByEveryOpen) {
  PathHistory history;
  upsert_path_history(history, "/home/ann/tetra ", TerminalTarget::Quenderly, "", 100);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0], (PathHistoryEntry{"quenderly:/home/ann/tetra", "/home/ann/tetra", 100,
                                          TerminalTarget::Quenderly, ""}));

  // The same folder for another agent refreshes the same entry (the key is the folder's alone).
  upsert_path_history(history, "/home/ann/tetra", TerminalTarget::Shell, " conv-1 ", 200);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].last_target, TerminalTarget::Shell);
  EXPECT_EQ(history[0].last_access_epoch_secs, 200u);
  EXPECT_EQ(history[0].resume_session_id, " conv-1 ") << "kept exactly as passed";

  // A blank resume id keeps the one the entry has.
  upsert_path_history(history, "/home/ann/tetra", TerminalTarget::Codex, "  ", 300);
  EXPECT_EQ(history[0].resume_session_id, " conv-1 ");

  // Another folder is appended at the end; case tells folders apart.
  upsert_path_history(history, "/home/ann/Tetra", TerminalTarget::Quenderly, "", 50);
  EXPECT_EQ(paths_of(history), (std::vector<std::string>{"/home/ann/tetra", "/home/ann/Tetra"}));
}

// The stored id matches no key, so the entry can only be found through its folder and target. It
// then takes the current key instead of leaving a second entry beside it.
TEST(UpsertPathHistory, AnEntryStoredUnderAnOldKeyIsFoundByFolderAndTarget) {
  PathHistory history{entry("/home/ann/tetra", 10, TerminalTarget::Codex)};
  upsert_path_history(history, "/home/ann/tetra", TerminalTarget::Codex, "", 20);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].entry_id, "quenderly:/home/ann/tetra");
}

// Rivals for one key are judged by resume id first, then by time, then by place in the list. In
// the first row the entry from time 10 beats the one from 99 because it alone has a resume id, and
// it keeps its own time. Unlike upserting, normalizing trims that id, so " c1 " becomes "c1".
TEST(NormalizePathHistory, KeepsOneEntryPerKeyByTheRules) {
  struct Case {
    const char* name;
    PathHistory history;
    PathHistoryEntry winner;
  } cases[] = {
      {"a resume id beats a newer entry",
       {entry("/g", 10, TerminalTarget::Codex, " c1 "), entry("/g ", 99, TerminalTarget::Shell)},
       {"quenderly:/g", "/g", 10, TerminalTarget::Codex, "c1"}},
      {"without resume ids the newer wins",
       {entry("/g", 99, TerminalTarget::Codex), entry("/g", 10, TerminalTarget::Shell)},
       {"quenderly:/g", "/g", 99, TerminalTarget::Codex, ""}},
      {"equal times: the later in the list wins",
       {entry("/g", 10, TerminalTarget::Codex), entry("/g", 10, TerminalTarget::Shell)},
       {"quenderly:/g", "/g", 10, TerminalTarget::Shell, ""}},
      {"both with resume ids: the newer wins",
       {entry("/g", 5, TerminalTarget::Codex, "old"), entry("/g", 6, TerminalTarget::Claude, "new")},
       {"quenderly:/g", "/g", 6, TerminalTarget::Claude, "new"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_path_history(c.history), PathHistory{c.winner}) << c.name;
  }
}

// Time decides first, so 9 leads and 1 comes last. The three entries at 5 compare as /w/a, /w/ab
// and /w/b; lowering serves the comparison only, and /W/a keeps its capital in the result.
TEST(NormalizePathHistory, OrdersMostRecentFirstThenByLoweredPath) {
  PathHistory history{entry("/w/b", 5), entry("/W/a", 5), entry("/w/ab", 5), entry("/w/old", 1),
                      entry("/w/new", 9)};
  EXPECT_EQ(paths_of(normalize_path_history(history)),
            (std::vector<std::string>{"/w/new", "/W/a", "/w/ab", "/w/b", "/w/old"}));
}

// All 500 have time 0 and different paths, so a limit on age or on count would show as a smaller
// size.
TEST(NormalizePathHistory, DropsNothingForAgeOrCount) {
  PathHistory history;
  for (int i = 0; i < 500; ++i) history.push_back(entry("/w/" + std::to_string(i), 0));
  EXPECT_EQ(normalize_path_history(history).size(), 500u);
}

// Two Codex sessions share the folder and the first in store order is taken. The session of the
// parent folder stands before both and must not match.
TEST(ResumeSessions, TakeTheFirstConversationOfExactlyThatFolder) {
  ScriptedConversationStore store{{{TerminalTarget::Codex, "elsewhere", "/home/ann"},
                                   {TerminalTarget::Codex, "first", "/home/ann/tetra"},
                                   {TerminalTarget::Codex, "second", "/home/ann/tetra"},
                                   {TerminalTarget::Claude, "claude-1", "/home/ann/tetra"}}};
  // The reader keeps a pointer to the store, so the store has to outlive the list.
  AgentConversations list(store.reader());
  EXPECT_EQ(find_resume_session(list, TerminalTarget::Codex, "/home/ann/tetra "), "first");
  EXPECT_EQ(find_resume_session(list, TerminalTarget::Claude, "/home/ann/tetra"), "claude-1");
  EXPECT_EQ(find_resume_session(list, TerminalTarget::Codex, "/home/ann/Tetra"), std::nullopt);
  EXPECT_EQ(find_resume_session(list, TerminalTarget::Brindaq, "/home/ann/tetra"), std::nullopt);

  // A session is listed only if target, folder and id all agree; it need not be the first.
  // "elsewhere" fails on the folder and "first" on the target.
  EXPECT_TRUE(agent_session_listed(list, TerminalTarget::Codex, "/home/ann/tetra", "second"));
  EXPECT_FALSE(agent_session_listed(list, TerminalTarget::Codex, "/home/ann/tetra", "elsewhere"));
  EXPECT_FALSE(agent_session_listed(list, TerminalTarget::Claude, "/home/ann/tetra", "first"));

  // Comparing with the count so far keeps this check independent of how many reads the earlier
  // lookups made.
  const int before = store.reads;
  EXPECT_EQ(find_resume_session(list, TerminalTarget::Shell, "/home/ann/tetra"), std::nullopt);
  EXPECT_EQ(store.reads, before) << "the shell has no conversations to look for";
}

// A blank id counts as empty and is filled. /b keeps its id although the store has a session for
// it, and /c stays empty because the store has none.
TEST(ResumeSessions, RefreshFillsOnlyEmptyIds) {
  ScriptedConversationStore store{
      {{TerminalTarget::Codex, "found", "/a"}, {TerminalTarget::Codex, "found-b", "/b"}}};
  AgentConversations conversations(store.reader());
  PathHistory history{entry("/a", 1, TerminalTarget::Codex, " "),
                      entry("/b", 1, TerminalTarget::Codex, "kept"), entry("/c", 1, TerminalTarget::Codex)};
  refresh_resume_sessions(conversations, history);
  EXPECT_EQ(history[0].resume_session_id, "found");
  EXPECT_EQ(history[1].resume_session_id, "kept");
  EXPECT_EQ(history[2].resume_session_id, "");
}

}  // namespace
}  // namespace brovanthe
