/*
 * Checks that conversations are looked up by folder from a store that is read at most once per
 * target. A scripted store counts its reads while one AgentConversations is first filled ahead
 * from a history and then queried, so the expected counts build on each other and the order of the
 * steps matters.
 */
#include "app/history/agent_conversations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/history/scripted_conversation_store.h"

namespace brovanthe {
namespace {

using test_support::ScriptedConversationStore;

// Keeps the order of the sessions, so comparisons also check that the store's order survives.
std::vector<std::string> ids(const std::vector<agents::AgentSessionEntry>& sessions) {
  std::vector<std::string> out;
  for (const auto& s : sessions) out.push_back(s.id);
  return out;
}

TEST(AgentConversationsTest, ReadsEachStoreOnceHoweverManyFoldersAreLookedUp) {
  ScriptedConversationStore store{{{TerminalTarget::Codex, "newer", "/w/a"},
                                   {TerminalTarget::Codex, "b", "/w/b"},
                                   {TerminalTarget::Codex, "older", "/w/a"},
                                   {TerminalTarget::Claude, "c", "/w/a"}}};
  AgentConversations conversations(store.reader());
  PathHistory history{{"", "/w/a", 1, TerminalTarget::Codex, ""},
                      {"", "/w/b", 1, TerminalTarget::Codex, ""},
                      {"", "/w/c", 1, TerminalTarget::Claude, "has-one"},
                      {"", "/w/d", 1, TerminalTarget::Shell, ""}};
  for (const TerminalTarget target : AgentConversations::unresolved_targets(history)) {
    conversations.read_ahead(target);
  }
  EXPECT_EQ(store.reads, 1) << "only codex has entries without a resume id; the shell has no store";

  // None of these hundred folders, /w/0 to /w/99, is in the store: a lookup that finds nothing
  // must not cause another read either.
  for (int folder = 0; folder < 100; ++folder) {
    (void)conversations.of_folder(TerminalTarget::Codex, "/w/" + std::to_string(folder));
  }
  // The spaces around the path are ignored.
  EXPECT_EQ(ids(conversations.of_folder(TerminalTarget::Codex, " /w/a ")),
            (std::vector<std::string>{"newer", "older"}));
  EXPECT_TRUE(conversations.of_folder(TerminalTarget::Codex, "/w/A").empty()) << "paths keep their case";
  EXPECT_TRUE(conversations.of_folder(TerminalTarget::Codex, "/w").empty()) << "only the folder itself";
  EXPECT_EQ(store.reads, 1);

  EXPECT_EQ(ids(conversations.of_folder(TerminalTarget::Claude, "/w/a")), std::vector<std::string>{"c"});
  EXPECT_TRUE(conversations.of_folder(TerminalTarget::Shell, "/w/a").empty());
  // Claude was not read ahead, so its first lookup adds the second read; the shell lookup adds
  // none.
  EXPECT_EQ(store.reads, 2);
}

}  // namespace
}  // namespace brovanthe
