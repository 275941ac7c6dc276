#pragma once

#include <string_view>
#include <vector>

#include "shared/protocol/terminal_target.h"
#include "terminal_core/agents/agent_session_entry.h"

namespace brovanthe::agents {

// Every conversation in the target's store, merged (one entry per id, newest first). The shell has
// none and touches no disk. Every call reads the store afresh.
std::vector<AgentSessionEntry> list_agent_conversations(TerminalTarget target);

// The target's conversations whose folder relates to the project folder, best
// first (see rank_agent_sessions_for_project). The shell has none and touches
// no disk. Every call reads the stores afresh.
std::vector<AgentSessionEntry> list_agent_sessions(TerminalTarget target, std::string_view project);

}  // namespace brovanthe::agents
