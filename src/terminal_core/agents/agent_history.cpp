#include "terminal_core/agents/agent_history.h"

#include "terminal_core/agents/agent_session_stores.h"
#include "terminal_core/agents/project_relation.h"

namespace brovanthe::agents {

std::vector<AgentSessionEntry> list_agent_conversations(TerminalTarget target) {
  switch (target) {
    case TerminalTarget::Shell:
      return {};
    case TerminalTarget::Codex:
      return discover_codex_sessions();
    case TerminalTarget::Claude:
      return discover_claude_sessions();
    case TerminalTarget::Brindaq:
      return discover_brindaq_sessions();
    case TerminalTarget::Quenderly:
      return discover_quenderly_sessions();
  }
  return {};
}

std::vector<AgentSessionEntry> list_agent_sessions(TerminalTarget target, std::string_view project) {
  if (target == TerminalTarget::Shell) return {};
  return rank_agent_sessions_for_project(project, list_agent_conversations(target));
}

}  // namespace brovanthe::agents
