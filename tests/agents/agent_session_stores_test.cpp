/*
 * Checks how conversations are read from the stores that the agents keep in a home folder. Each
 * test writes small store files into a FixtureHome, lists them for a target and compares ids,
 * folders and, where it matters, times and order. The inputs probe where id and cwd may stand, how
 * far a file is read and which files are passed over. The last tests cover the ranking for a
 * project and a store object that is kept while the files change.
 */
#include "agents/agent_session_stores.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "agents/agent_history.h"
#include "agents/session_time.h"
#include "fixture_home.h"

namespace brovanthe::agents {
namespace {

using testing::FixtureHome;

// id -> cwd, order ignored.
std::map<std::string, std::string> by_id(const std::vector<AgentSessionEntry>& entries) {
  std::map<std::string, std::string> result;
  // Entries with the same id collapse into the last one here, so a check of count or order needs
  // the list itself.
  for (const auto& e : entries) result[e.id] = e.cwd;
  return result;
}

// Ends each copy with a newline, so the next text starts on line count + 1; the tests of line
// limits rely on that.
std::string lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

// Each file tries one rule under an id of its own, so the id that is missing or extra in the
// result names the broken rule.
TEST(AgentSessionStoresTest, CodexIdAndCwdFromTheLinesAllowed) {
  FixtureHome home;
  const std::string root = ".codex/sessions/2025/01/02/";
  // The spaces around the folder must be trimmed off.
  home.write(root + "one-line.jsonl", R"({"type":"session_meta","payload":{"id":"c1","cwd":" /w/one "}})"
                                      "\n");
  home.write(root + "far-cwd.jsonl", R"({"payload":{"id":"c2"}})"
                                     "\n" +
                                         lines(38, R"({"type":"noise"})") +
                                         R"({"cwd":"/w/two"})"
                                         "\n");
  // A blank payload id counts as none, and session_id on the same line takes its place.
  home.write(root + "blank-id.jsonl", R"({"payload":{"id":"  ","cwd":"/w/3"},"session_id":"c3"})"
                                      "\n");
  // A line that is not JSON is skipped and reading goes on with the next.
  home.write(root + "not-json.jsonl",
             "garbage\n"
             R"({"payload":{"id":"c4","cwd":"/w/4"}})"
             "\n");
  home.write(root + "bad-utf8.jsonl", R"({"payload":{"id":"c5"}})"
                                      "\n\xFF\n"
                                      R"({"cwd":"/w/5"})"
                                      "\n");
  // An id without a folder is not listed.
  home.write(root + "no-cwd.jsonl", R"({"payload":{"id":"c6"}})"
                                    "\n");
  home.write(root + "wrong.json", R"({"payload":{"id":"c7","cwd":"/w/7"}})"
                                  "\n");
  // The extension is matched with its case, so neither .json nor .JSONL counts.
  home.write(root + "upper.JSONL", R"({"payload":{"id":"c8","cwd":"/w/8"}})"
                                   "\n");
  auto outside = home.write("outside.jsonl", R"({"payload":{"id":"c9","cwd":"/w/9"}})"
                                             "\n");
  // The link has a fitting name and readable content; it is left out only because it is a link,
  // which keeps files outside the store from being listed.
  std::filesystem::create_symlink(outside, home.path() / root / "link.jsonl");

  EXPECT_EQ(by_id(list_agent_conversations(TerminalTarget::Codex, home.path())),
            (std::map<std::string, std::string>{
                {"c1", "/w/one"}, {"c2", "/w/two"}, {"c3", "/w/3"}, {"c4", "/w/4"}}));
}

TEST(AgentSessionStoresTest, NewestFileOfAnIdWinsAndDatesTheEntry) {
  FixtureHome home;
  home.write(".codex/sessions/a.jsonl", R"({"payload":{"id":"same","cwd":"/w/old"}})"
                                        "\n");
  home.write(".codex/sessions/b.jsonl", R"({"payload":{"id":"same","cwd":"/w/new"}})"
                                        "\n");
  home.write(".codex/sessions/c.jsonl", R"({"payload":{"id":"other","cwd":"/w/c"}})"
                                        "\n");
  // Set by hand, since files written one right after the other could share a millisecond. The
  // other id lies between the two times, so it comes second only if the newer file dates the
  // entry.
  home.set_mtime_millis(".codex/sessions/a.jsonl", 1'000'000);
  home.set_mtime_millis(".codex/sessions/b.jsonl", 3'000'000);
  home.set_mtime_millis(".codex/sessions/c.jsonl", 2'000'000);

  auto entries = list_agent_conversations(TerminalTarget::Codex, home.path());
  // Stops the test before the indexing below could reach past the end.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].cwd, "/w/new");
  EXPECT_EQ(time_key(entries[0].mtime), 3'000'000u);
  EXPECT_EQ(entries[1].id, "other");
}

TEST(AgentSessionStoresTest, ClaudeConversationsAndHistory) {
  FixtureHome home;
  // The id is the file's stem, "abc", and not the sessionId in the line; the cwd may come from a
  // later line.
  home.write(".claude/projects/-w-a/abc.jsonl", R"({"sessionId":"xyz"})"
                                                "\n"
                                                R"({"cwd":"/w/a"})"
                                                "\n");
  // A stem that is not UTF-8 can't serve as an id, so the one in the line is used. Here project
  // stands in for cwd.
  home.write(".claude/projects/-w-b/\xFF.jsonl", R"({"sessionId":"from-line","project":"/w/b"})"
                                                 "\n");
  // For h1 the later timestamp wins; for t1 both are 500 and the first line wins. The timestamp -5
  // counts as time 0, the largest unsigned 64-bit value saturates, and the line without a project
  // is dropped.
  home.write(".claude/history.jsonl",
             R"({"project":"/w/h","sessionId":"h1","timestamp":1000})"
             "\n"
             R"({"project":"/w/h2","sessionId":"h1","timestamp":2000})"
             "\n"
             R"({"project":"/w/t","sessionId":"t1","timestamp":500})"
             "\n"
             R"({"project":"/w/t-late","sessionId":"t1","timestamp":500})"
             "\n"
             R"({"project":"/w/neg","sessionId":"n1","timestamp":-5})"
             "\n"
             R"({"project":"/w/huge","sessionId":"big","timestamp":18446744073709551615})"
             "\n"
             R"({"sessionId":"no-cwd"})"
             "\n");

  auto entries = list_agent_conversations(TerminalTarget::Claude, home.path());
  EXPECT_EQ(by_id(entries), (std::map<std::string, std::string>{{"abc", "/w/a"},
                                                                {"from-line", "/w/b"},
                                                                {"h1", "/w/h2"},
                                                                {"t1", "/w/t"},
                                                                {"n1", "/w/neg"},
                                                                {"big", "/w/huge"}}));
  std::map<std::string, std::chrono::system_clock::time_point> times;
  for (const auto& e : entries) times[e.id] = e.mtime;
  EXPECT_EQ(time_key(times["h1"]), 2000u);
  EXPECT_EQ(time_key(times["n1"]), 0u);
  EXPECT_EQ(times["big"], std::chrono::system_clock::time_point::max());
  // The two conversation files carry the time of this run, so only the saturated entry can stand
  // ahead of them.
  EXPECT_EQ(entries.front().id, "big") << "newest first";
}

// The history line is valid, and the same line is listed elsewhere when the projects folder
// exists; only the missing folder makes the result empty.
TEST(AgentSessionStoresTest, ClaudeHistoryNeedsTheProjectsFolder) {
  FixtureHome home;
  home.write(".claude/history.jsonl", R"({"project":"/w/h","sessionId":"h1","timestamp":1000})"
                                      "\n");
  EXPECT_TRUE(list_agent_conversations(TerminalTarget::Claude, home.path()).empty());
}

TEST(AgentSessionStoresTest, BrindaqWholeFiles) {
  FixtureHome home;
  const std::string root = ".deepseek/sessions/";
  // The id in metadata goes before the one at the top level, and workspace gives the folder.
  home.write(root + "meta.json", R"({"metadata":{"id":"m1","workspace":"/w/m"},"id":"ignored"})");
  home.write(root + "plain-id.json", R"({"id":" p1 ","cwd":"/w/p"})");
  // Without an id the file's stem is used, and path is accepted as the folder.
  home.write(root + "stem-id.json", R"({"path":"/w/s"})");
  home.write(root + "upper.JSON", R"({"id":"u1","cwd":"/w/u"})");
  // The closing brace is missing. The file is one JSON document, so unlike in the line-based
  // stores nothing of it can be used.
  home.write(root + "broken.json", R"({"id":"b1","cwd":"/w/b")");
  home.write(root + "no-cwd.json", R"({"id":"n1"})");
  // The bad byte sits inside the folder's text, and the whole file is dropped, not just that
  // field.
  home.write(root + "bad-utf8.json", "{\"id\":\"x1\",\"cwd\":\"/w/\xFF\"}");

  EXPECT_EQ(by_id(list_agent_conversations(TerminalTarget::Brindaq, home.path())),
            (std::map<std::string, std::string>{{"m1", "/w/m"}, {"p1", "/w/p"}, {"stem-id", "/w/s"}}));
}

TEST(AgentSessionStoresTest, QuenderlyReadsAtMost200Lines) {
  FixtureHome home;
  const std::string noise = R"({"type":"noise"})";
  home.write(".qwen/projects/p/line200.jsonl", lines(199, noise) + R"({"cwd":"/w/200"})"
                                                                   "\n");
  home.write(".qwen/projects/p/line201.jsonl", lines(200, noise) + R"({"cwd":"/w/201"})"
                                                                   "\n");
  home.write(".qwen/projects/p/\xFF.jsonl", R"({"session_id":"q-line","metadata":{"cwd":"/w/q"}})"
                                            "\n");

  EXPECT_EQ(by_id(list_agent_conversations(TerminalTarget::Quenderly, home.path())),
            (std::map<std::string, std::string>{{"line200", "/w/200"}, {"q-line", "/w/q"}}));
}

// Without a home there is nowhere to look, and the answer is an empty list, not an error.
TEST(AgentSessionStoresTest, NoHomeNoStores) {
  EXPECT_TRUE(list_agent_conversations(TerminalTarget::Codex, std::nullopt).empty());
  EXPECT_TRUE(list_agent_conversations(TerminalTarget::Claude, std::nullopt).empty());
  EXPECT_TRUE(list_agent_conversations(TerminalTarget::Brindaq, std::nullopt).empty());
  EXPECT_TRUE(list_agent_conversations(TerminalTarget::Quenderly, std::nullopt).empty());
}

TEST(AgentSessionStoresTest, ListRanksTheProjectsConversations) {
  FixtureHome home;
  home.write(".codex/sessions/1.jsonl", R"({"payload":{"id":"inside","cwd":"/w/game/src"}})"
                                        "\n");
  home.write(".codex/sessions/2.jsonl", R"({"payload":{"id":"same","cwd":"/w/game"}})"
                                        "\n");
  // Shares its first letters with "/w/game" but is another folder, so it must not be listed.
  home.write(".codex/sessions/3.jsonl", R"({"payload":{"id":"sibling","cwd":"/w/gamer"}})"
                                        "\n");
  home.write(".codex/sessions/4.jsonl", R"({"payload":{"id":"above","cwd":"/w"}})"
                                        "\n");

  std::vector<std::string> ids;
  for (const auto& e : list_agent_sessions(TerminalTarget::Codex, "/w/game", home.path()))
    ids.push_back(e.id);
  // The files are written with "inside" first, so the expected order comes from the relation to
  // the project and not from the writing order.
  EXPECT_EQ(ids, (std::vector<std::string>{"same", "inside", "above"}));
  EXPECT_TRUE(list_agent_sessions(TerminalTarget::Shell, "/w/game", home.path()).empty());
}

// Compares a store object kept through all steps with a fresh listing after each one, so anything
// it remembers too long shows up as a difference.
TEST(AgentSessionStoresTest, KeptStoresSeeEachChangeAtTheNextList) {
  FixtureHome home;
  home.write(".codex/sessions/a.jsonl", R"({"payload":{"id":"a","cwd":"/w/a"}})"
                                        "\n");
  home.write(".claude/projects/p/c1.jsonl", R"({"cwd":"/w/c"})"
                                            "\n");
  // Built once, ahead of the changes; a new object per step would have nothing old to get wrong.
  AgentConversationStores stores(home.path());
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The steps build on each other: every change starts from the files the earlier ones left, so
  // their order matters. The second step lists again with nothing touched.
  const Case cases[] = {
      {"first list", [] {}},
      {"nothing changed", [] {}},
      {"codex conversation moved to another folder",
       [&] {
         // The new folder name makes the file longer, so its size changes even if its time does
         // not.
         home.write(".codex/sessions/a.jsonl", R"({"payload":{"id":"a","cwd":"/w/a-moved"}})"
                                               "\n");
       }},
      {"codex conversation added",
       [&] {
         home.write(".codex/sessions/2025/b.jsonl", R"({"payload":{"id":"b","cwd":"/w/b"}})"
                                                    "\n");
       }},
      {"claude history written",
       [&] {
         home.write(".claude/history.jsonl", R"({"project":"/w/h","sessionId":"h1","timestamp":1000})"
                                             "\n");
       }},
      {"claude history grown",
       [&] {
         home.write(".claude/history.jsonl", R"({"project":"/w/h","sessionId":"h1","timestamp":1000})"
                                             "\n"
                                             R"({"project":"/w/h2","sessionId":"h2","timestamp":3000})"
                                             "\n");
       }},
      {"claude history removed", [&] { std::filesystem::remove(home.path() / ".claude/history.jsonl"); }},
      {"claude conversation removed",
       [&] { std::filesystem::remove(home.path() / ".claude/projects/p/c1.jsonl"); }},
  };
  for (const auto& c : cases) {
    c.change();
    // Both stores are listed after every change, so a change to one must not disturb the other.
    for (auto target : {TerminalTarget::Codex, TerminalTarget::Claude}) {
      EXPECT_EQ(stores.list(target), list_agent_conversations(target, home.path()))
          << c.name << ", " << target_name(target);
    }
  }
}

}  // namespace
}  // namespace brovanthe::agents
