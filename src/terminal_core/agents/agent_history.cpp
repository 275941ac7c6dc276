/*
 * Lists an agent's conversations by choosing the discover function for the target and running it
 * under that target's own mutex and cache. The free functions work on a stores object that lives
 * for one call, so nothing cached carries over to the next. The project variant passes the full
 * list on to be ranked against the folder.
 */
#include "terminal_core/agents/agent_history.h"

#include "terminal_core/agents/project_relation.h"

namespace brovanthe::agents {
namespace {

template <typename Discover>
std::vector<AgentSessionEntry> discover_locked(std::mutex& mutex, StoreReadCache& cache, Discover discover) {
  // Held for the whole discovery: callers for the same target take turns on its cache, while
  // different targets do not wait for each other.
  std::lock_guard lock(mutex);
  return discover(cache);
}

}  // namespace

std::vector<AgentSessionEntry> AgentConversationStores::list(TerminalTarget target) {
  switch (target) {
    case TerminalTarget::Shell:
      return {};
    case TerminalTarget::Codex:
      return discover_locked(codex_.mutex, codex_.cache, discover_codex_sessions);
    case TerminalTarget::Claude:
      return discover_locked(claude_.mutex, claude_.cache, discover_claude_sessions);
    case TerminalTarget::Brindaq:
      return discover_locked(brindaq_.mutex, brindaq_.cache, discover_brindaq_sessions);
    case TerminalTarget::Quenderly:
      return discover_locked(quenderly_.mutex, quenderly_.cache, discover_quenderly_sessions);
  }
  // Reached only by a value outside the enumerators.
  return {};
}

std::vector<AgentSessionEntry> list_agent_conversations(TerminalTarget target) {
  return AgentConversationStores().list(target);
}

std::vector<AgentSessionEntry> list_agent_sessions(TerminalTarget target, std::string_view project) {
  if (target == TerminalTarget::Shell) return {};
  return rank_agent_sessions_for_project(project, list_agent_conversations(target));
}

}  // namespace brovanthe::agents
