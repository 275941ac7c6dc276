/*
 * Turns each window of the view into one status line, searching the history from its front, so
 * when several entries match a window the first one gives the id. It keeps no state between calls
 * and changes neither argument.
 */
#include "app/backend/desktop_window_states.h"

#include <algorithm>

namespace brovanthe {

std::vector<DesktopWindowState> desktop_window_states(const WorkspaceSnapshot& view,
                                                      const PathHistory& history) {
  std::vector<DesktopWindowState> states;
  states.reserve(view.windows.size());
  for (const WorkspaceWindow& window : view.windows) {
    auto entry = std::find_if(history.begin(), history.end(), [&](const PathHistoryEntry& e) {
      return history_entry_matches(e, window.cwd, window.target);
    });
    // A window carries a single title, so label, display title and task title all show it.
    states.push_back({
        .session_id = window.session_id,
        .phase = window.connected ? SessionPhase::active : SessionPhase::disconnected,
        .label = window.title,
        .detail = window.cwd,
        .display_title = window.title,
        .task_title = window.title,
        .history_entry_id = entry != history.end() ? entry->entry_id : path_history_key(window.cwd),
    });
  }
  return states;
}

}  // namespace brovanthe
