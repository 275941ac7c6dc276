/*
 * Matches saved folders with the agent sessions a caller-supplied lister reports, to check a known
 * session id or fill in a missing one.
 */
#include "shell/web_backend/path_history_resume.h"

#include "base/utf8_text.h"

namespace brovanthe {

bool agent_session_listed(const AgentSessionLister& list, TerminalTarget target, std::string_view folder,
                          std::string_view id) {
  for (const auto& session : list(target, display_path(folder))) {
    // Only the listed id is trimmed, so `id` must come in already trimmed to match.
    if (same_display_path(session.cwd, folder) && trim_white_space(session.id) == id) return true;
  }
  return false;
}

std::optional<std::string> find_resume_session(const AgentSessionLister& list, TerminalTarget target,
                                               std::string_view folder) {
  if (target == TerminalTarget::Shell) return std::nullopt;
  for (const auto& session : list(target, display_path(folder))) {
    if (!same_display_path(session.cwd, folder)) continue;
    const std::string_view id = trim_white_space(session.id);
    // The first session of the folder decides: a blank id there ends the search instead of moving
    // on to later ones.
    if (id.empty()) return std::nullopt;
    return std::string(id);
  }
  return std::nullopt;
}

void refresh_resume_sessions(const AgentSessionLister& list, PathHistory& history) {
  for (auto& entry : history) {
    // An id already present is kept without asking the lister; when no session is found, the entry
    // stays unchanged.
    if (!trim_white_space(entry.resume_session_id).empty()) continue;
    if (auto id = find_resume_session(list, entry.last_target, entry.path)) entry.resume_session_id = *id;
  }
}

}  // namespace brovanthe
