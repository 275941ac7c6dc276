#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "agents/agent_session_entry.h"
#include "app/history/path_history.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// Every conversation in one agent's store, newest first (agents::list_agent_conversations; tests
// script it).
using AgentConversationReader = std::function<std::vector<agents::AgentSessionEntry>(TerminalTarget target)>;

// The agents' conversations as one operation (a poll, an open, a save) sees them: each store is
// read at most once, when first asked for, however many folders are looked up in it. One thread
// uses it at a time.
class AgentConversations {
 public:
  explicit AgentConversations(AgentConversationReader read);

  // The targets of the entries that have no resume id: the stores that lookups will need.
  static std::set<TerminalTarget> unresolved_targets(const PathHistory& history);
  // Reads a store now, so that the lookups made later under the backend's lock find it in memory.
  void read_ahead(TerminalTarget target);

  // The target's conversations whose folder has exactly the display text of `folder`, newest first.
  const std::vector<agents::AgentSessionEntry>& of_folder(TerminalTarget target, std::string_view folder);

 private:
  // A store's conversations by the display text of their folder.
  using Store = std::unordered_map<std::string, std::vector<agents::AgentSessionEntry>>;
  const Store& store(TerminalTarget target);

  AgentConversationReader read_;
  std::map<TerminalTarget, Store> stores_;
};

}  // namespace brovanthe
