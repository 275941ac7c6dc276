#include "app/backend/desktop_backend_start.h"

#include "app/backend/desktop_lan_base_url.h"
#include "app/history/desktop_start_state.h"
#include "app/history/desktop_state_file.h"
#include "app/online/games/velmora_leftovers.h"
#include "app/upgrade/upgrade_prompt.h"

namespace brovanthe {

DesktopBackendStart start_desktop_backend(const AgentConfig& config, SharedWorkspaceHandle workspace,
                                          const std::vector<UpgradeCandidate>& upgrade_candidates,
                                          const DesktopBackendServices& services) {
  AgentConversations conversations(services.read_agent_conversations);
  DesktopStartState loaded = desktop_start_state(
      load_desktop_state_chain(services.state_file, services.fallback_state_file), conversations);
  auto worker = spawn_upgrade_worker(services.upgrade);
  RelayHandle relay = start_relay(config.relay, std::move(workspace), services.data_folder);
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
          },
      .saved_entry_ids = std::move(loaded.saved_entry_ids),
      .saved_active_entry_id = std::move(loaded.saved_active_entry_id),
      .leftover_sweep = std::jthread([velmora = services.velmora] { sweep_velmora_leftovers(velmora); }),
  };
}

}  // namespace brovanthe
