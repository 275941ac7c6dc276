#pragma once

#include <string>
#include <thread>
#include <vector>

#include "app/backend/desktop_backend_services.h"
#include "app/backend/desktop_backend_state.h"
#include "app/upgrade/upgrade_messages.h"
#include "config/agent_config.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe {

// The backend's state at start, the saved windows still to reopen among it.
struct DesktopBackendStart {
  DesktopBackendState state;
  // Removes what a killed program left of game-source actions; joined when it goes.
  std::jthread leftover_sweep;
};

// Loads desktop-state.toml (never fails: at worst the empty state), sets up
// the upgrade dialog from the candidates, starts the upgrade worker and the
// relay link (on `workspace`, whether the `relay` table enables
// it or not), works out the LAN base URL from the `gateway` table and starts
// the sweep of the game platform's left-behind folders.
DesktopBackendStart start_desktop_backend(const AgentConfig& config, SharedWorkspaceHandle workspace,
                                          const std::vector<UpgradeCandidate>& upgrade_candidates,
                                          const DesktopBackendServices& services);

}  // namespace brovanthe
