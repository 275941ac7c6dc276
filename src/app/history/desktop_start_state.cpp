/*
 * Brings a loaded state to the current key form in two passes: the entries are rewritten while
 * their old ids are noted, then the saved windows are translated through those notes.
 */
#include "app/history/desktop_start_state.h"

#include <unordered_map>

#include "app/history/path_history_resume.h"
#include "base/utf8_text.h"

namespace brovanthe {

DesktopStartState desktop_start_state(DesktopPersistedState loaded, AgentConversations& conversations) {
  std::unordered_map<std::string, std::string> new_ids;
  for (auto& entry : loaded.path_history) {
    // Taken before the entry gets its new id, as it is the only link from a saved window to this
    // entry.
    const std::string old_id(trim_white_space(entry.entry_id));
    entry.path = display_path(entry.path);
    entry.resume_session_id = std::string(trim_white_space(entry.resume_session_id));
    entry.entry_id = path_history_key(entry.path);
    if (!old_id.empty()) new_ids.insert_or_assign(old_id, entry.entry_id);
  }
  const auto current_id = [&](std::string_view saved) {
    std::string id(trim_white_space(saved));
    if (auto mapped = new_ids.find(id); mapped != new_ids.end()) return mapped->second;
    // An id that no entry bore is kept as saved.
    return id;
  };

  DesktopStartState start;
  start.history = normalize_path_history(std::move(loaded.path_history));
  refresh_resume_sessions(conversations, start.history);
  // Normalised again, so that the normal form holds whatever the refresh changed.
  start.history = normalize_path_history(std::move(start.history));
  for (const auto& saved : loaded.workspace.entry_ids) {
    if (std::string id = current_id(saved); !id.empty()) start.saved_entry_ids.push_back(std::move(id));
  }
  start.saved_active_entry_id = current_id(loaded.workspace.active_entry_id);
  start.last_prompt_epoch_day = loaded.upgrade.last_prompt_epoch_day;
  return start;
}

}  // namespace brovanthe
