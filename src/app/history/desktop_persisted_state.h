#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/history/path_history.h"

namespace brovanthe {

// The layout of the open workspace: the history key of each window, in order.
struct WorkspacePersistedState {
  std::vector<std::string> entry_ids;
  // Empty when no window was active.
  std::string active_entry_id;

  bool operator==(const WorkspacePersistedState&) const = default;
};

struct UpgradePersistedState {
  // Days since 1970, kept for the upgrade prompt and written back unchanged.
  std::uint64_t last_prompt_epoch_day = 0;

  bool operator==(const UpgradePersistedState&) const = default;
};

// desktop-state.toml. Lives only while it is loaded or saved.
struct DesktopPersistedState {
  PathHistory path_history;
  WorkspacePersistedState workspace;
  UpgradePersistedState upgrade;

  bool operator==(const DesktopPersistedState&) const = default;
};

}  // namespace brovanthe
