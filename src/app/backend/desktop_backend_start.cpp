/*
 * Prepares what the backend owns from its first request on. The saved state is loaded and reduced
 * to the windows that can be reopened, the upgrade worker and the relay link are started, and a
 * thread begins sweeping the games' leftovers. All of it is returned in one value that the
 * backend's constructor takes over.
 */
#include "app/backend/desktop_backend_start.h"

#include <algorithm>
#include <unordered_set>

#include "app/backend/desktop_lan_base_url.h"
#include "app/history/desktop_start_state.h"
#include "app/history/desktop_state_file.h"
#include "app/online/games/velmora_leftovers.h"
#include "app/upgrade/upgrade_prompt.h"
#include "base/utf8_text.h"

namespace brovanthe {
namespace {

// The saved windows that have a history entry, each once, in saved order; the active one is the
// saved one when it is among them, else the first.
WorkspacePersistedState windows_to_reopen(const DesktopStartState& loaded) {
  // Saved ids a, b, a, x with history entries for a and b give a, b; a saved active x then falls
  // back to a.
  WorkspacePersistedState windows;
  std::unordered_set<std::string> seen;
  for (const auto& id : loaded.saved_entry_ids) {
    const bool known = std::any_of(loaded.history.begin(), loaded.history.end(),
                                   [&](const PathHistoryEntry& entry) { return entry.entry_id == id; });
    // `known` is tested first so that `seen` holds only ids that were kept; the choice of the
    // active window below relies on that.
    if (known && seen.insert(id).second) windows.entry_ids.push_back(id);
  }
  // front() below needs at least one id.
  if (windows.entry_ids.empty()) return windows;
  const std::string active(trim_white_space(loaded.saved_active_entry_id));
  windows.active_entry_id = seen.contains(active) ? active : windows.entry_ids.front();
  return windows;
}

}  // namespace

DesktopBackendStart start_desktop_backend(const AgentConfig& config, SharedWorkspaceHandle workspace,
                                          const std::vector<UpgradeCandidate>& upgrade_candidates,
                                          const DesktopBackendServices& services) {
  AgentConversations conversations(services.read_agent_conversations);
  DesktopStartState loaded = desktop_start_state(
      load_desktop_state_chain(services.state_file, services.fallback_state_file), conversations);
  // Must come before the history is moved out of `loaded` below, since it looks the saved ids up
  // there.
  WorkspacePersistedState reopening = windows_to_reopen(loaded);
  auto worker = spawn_upgrade_worker(services.upgrade);
  RelayHandle relay =
      start_relay(config.relay, std::move(workspace), services.data_folder, services.relay_stop);
  // The sweep thread captures its own copy of the platform settings, because it can outlive this
  // call and the `services` reference.
  return {
      .state =
          {
              .upgrade_commands = std::move(worker.commands),
              .upgrade_events = std::move(worker.events),
              .relay = std::move(relay),
              .history = std::move(loaded.history),
              .status = {},
              .upgrade = initial_upgrade_status(upgrade_candidates),
              .installed_items = {},
              .lan_base_url = desktop_lan_base_url(config.gateway, services.lan_probe),
              .last_prompt_epoch_day = loaded.last_prompt_epoch_day,
              .reopening = std::move(reopening),
          },
      .leftover_sweep = std::jthread([velmora = services.velmora] { sweep_velmora_leftovers(velmora); }),
  };
}

}  // namespace brovanthe
