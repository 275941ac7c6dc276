#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/protocol/terminal_target.h"
#include "shell/web_backend/path_history.h"
#include "terminal_core/agents/agent_session_entry.h"

namespace brovanthe {

// The agent's own recorded conversations for a project folder, best first
// (agents::list_agent_sessions; tests script it).
using AgentSessionLister =
    std::function<std::vector<agents::AgentSessionEntry>(TerminalTarget target, std::string_view folder)>;

// The agent's conversations of exactly this folder hold `id`.
bool agent_session_listed(const AgentSessionLister& list, TerminalTarget target, std::string_view folder,
                          std::string_view id);

// The id of the folder's first conversation, trimmed; none without one.
std::optional<std::string> find_resume_session(const AgentSessionLister& list, TerminalTarget target,
                                               std::string_view folder);

// Gives every entry without a resume id its folder's first conversation, when there is one.
void refresh_resume_sessions(const AgentSessionLister& list, PathHistory& history);

}  // namespace brovanthe
