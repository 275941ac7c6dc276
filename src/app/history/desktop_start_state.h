#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/history/agent_conversations.h"
#include "app/history/desktop_persisted_state.h"

namespace brovanthe {

// What a start takes from desktop-state.toml: the history in its normal form
// and the windows to reopen, named by the history's current keys.
struct DesktopStartState {
  PathHistory history;
  // Trimmed and not blank, in saved order; duplicates are left to the restore.
  std::vector<std::string> saved_entry_ids;
  std::string saved_active_entry_id;
  std::uint64_t last_prompt_epoch_day = 0;
};

// Rewrites every entry to its normal form and maps the saved window ids of
// older key forms to the entries' new keys (a later entry with the same old
// id wins), then normalises the history and fills in its resume ids.
DesktopStartState desktop_start_state(DesktopPersistedState loaded, AgentConversations& conversations);

}  // namespace brovanthe
