#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/history/agent_conversations.h"
#include "app/history/path_history.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// The agent's conversations of exactly this folder hold `id`.
bool agent_session_listed(AgentConversations& conversations, TerminalTarget target, std::string_view folder,
                          std::string_view id);

// The id of the folder's newest conversation, trimmed; none without one.
std::optional<std::string> find_resume_session(AgentConversations& conversations, TerminalTarget target,
                                               std::string_view folder);

// Gives every entry without a resume id its folder's newest conversation, when there is one.
void refresh_resume_sessions(AgentConversations& conversations, PathHistory& history);

}  // namespace brovanthe
