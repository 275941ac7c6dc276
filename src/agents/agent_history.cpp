/*
 * Lists the conversations of an agent by sending the target to its discover function, together
 * with a cache and a mutex that belong to that agent alone. AgentConversationStores keeps those
 * caches between calls, while the free functions build a temporary one, so they start with empty
 * caches. list_agent_sessions adds a ranking against a project on top of that list.
 */
#include "agents/agent_history.h"

#include "agents/project_relation.h"

namespace brovanthe::agents {
namespace {

template <typename Discover>
std::vector<AgentSessionEntry> discover_locked(std::mutex& mutex,
                                               const std::optional<std::filesystem::path>& home,
                                               StoreReadCache& cache, Discover discover) {
  // Held for the whole read, because discover both uses and updates the cache; a second caller for
  // the same store waits and then profits from what the first one found.
  std::lock_guard lock(mutex);
  return discover(home, cache);
}

}  // namespace

// home_ is const after this, so list reads it without a lock.
AgentConversationStores::AgentConversationStores(std::optional<std::filesystem::path> home)
    : home_(std::move(home)) {}

std::vector<AgentSessionEntry> AgentConversationStores::list(TerminalTarget target) {
  switch (target) {
    case TerminalTarget::Shell:
      return {};
    case TerminalTarget::Codex:
      return discover_locked(codex_.mutex, home_, codex_.cache, discover_codex_sessions);
    case TerminalTarget::Claude:
      return discover_locked(claude_.mutex, home_, claude_.cache, discover_claude_sessions);
    case TerminalTarget::Brindaq:
      return discover_locked(brindaq_.mutex, home_, brindaq_.cache, discover_brindaq_sessions);
    case TerminalTarget::Quenderly:
      return discover_locked(quenderly_.mutex, home_, quenderly_.cache, discover_quenderly_sessions);
  }
  return {};
}

std::vector<AgentSessionEntry> list_agent_conversations(TerminalTarget target,
                                                        const std::optional<std::filesystem::path>& home) {
  return AgentConversationStores(home).list(target);
}

std::vector<AgentSessionEntry> list_agent_sessions(TerminalTarget target, std::string_view project,
                                                   const std::optional<std::filesystem::path>& home) {
  // Leaves before the ranking as well, so the project is not looked at for the shell.
  if (target == TerminalTarget::Shell) return {};
  return rank_agent_sessions_for_project(project, list_agent_conversations(target, home));
}

}  // namespace brovanthe::agents
