/*
 * Links the path history to the agent's conversations, asking for those of one folder and target
 * at a time. refresh_resume_sessions fills blank ids through find_resume_session, which relies on
 * the list having the newest conversation at its front.
 */
#include "app/history/path_history_resume.h"

#include "base/utf8_text.h"

namespace brovanthe {

bool agent_session_listed(AgentConversations& conversations, TerminalTarget target, std::string_view folder,
                          std::string_view id) {
  for (const auto& session : conversations.of_folder(target, folder)) {
    // Only the listed id is trimmed, so the caller must pass `id` without surrounding white space.
    if (trim_white_space(session.id) == id) return true;
  }
  return false;
}

std::optional<std::string> find_resume_session(AgentConversations& conversations, TerminalTarget target,
                                               std::string_view folder) {
  const auto& sessions = conversations.of_folder(target, folder);
  if (sessions.empty()) return std::nullopt;
  const std::string_view id = trim_white_space(sessions.front().id);
  // A blank id at the front gives none; later conversations are not tried.
  if (id.empty()) return std::nullopt;
  return std::string(id);
}

void refresh_resume_sessions(AgentConversations& conversations, PathHistory& history) {
  for (auto& entry : history) {
    if (!trim_white_space(entry.resume_session_id).empty()) continue;
    if (auto id = find_resume_session(conversations, entry.last_target, entry.path))
      entry.resume_session_id = *id;
  }
}

}  // namespace brovanthe
