#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "config/gateway_config.h"
#include "remote_gateway/core/pairing_manager.h"
#include "remote_gateway/desktop_integration/desktop_integration.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe {

// What every route handler and WebSocket session receives: one copy each,
// cheap to make (the configuration's texts and shared references). The
// workspace (with its sessions) and the desktop object are shared with the
// desktop backend and the relay link and guard themselves; the gateway adds
// no lock. A default state is a gateway with no sessions and no desktop.
struct GatewayState {
  GatewayConfig config;
  std::shared_ptr<const PairingManager> pairing = std::make_shared<const PairingManager>(GatewayConfig{});
  SharedWorkspaceHandle workspace = std::make_shared<SharedWorkspace>(TerminalRegistry("sh"));
  // A feature left out: its desktop routes answer 501.
  DesktopIntegration desktop;
  // Made at each start; the health reply carries it.
  std::string instance_id;
  // VELMORA_LOCALE as the program found it at start: the desktop page's texts.
  std::optional<std::string> ui_locale;
  // The program's data folder (uploads) and the user's home folder (the agents' transcripts), as
  // the program found them at start.
  std::optional<std::filesystem::path> data_folder;
  std::optional<std::filesystem::path> home;
};

}  // namespace brovanthe
