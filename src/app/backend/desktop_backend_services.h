#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/backend/folder_dialog.h"
#include "app/history/agent_conversations.h"
#include "app/online/account/pallastro_account.h"
#include "app/online/games/velmora_platform.h"
#include "app/upgrade/upgrade_worker.h"
#include "base/result.h"
#include "platform/lan_probe.h"
#include "platform/stop_flag.h"

namespace brovanthe {

// Makes sure the machine's account identity and token exist (registering the
// machine when needed) before a game-agent session starts, whose launch reads
// that token; the identity itself is not needed.
using PallastroIdentityPreparer = std::function<Result<void>()>;

// What the desktop backend reaches outside itself. The defaults are the real
// ones; the program's start sets the rest and tests script any of them.
struct DesktopBackendServices {
  // The account service of the recharge dialog.
  PallastroAccount account;
  // Run before a game-agent session starts.
  PallastroIdentityPreparer ensure_pallastro_identity;
  // The game platform of the sign-in screen and the games menu, and where the games live.
  VelmoraPlatform velmora;
  AgentConversationReader read_agent_conversations;
  std::shared_ptr<FolderDialog> folder_dialog;
  platform::LanProbe lan_probe;
  std::filesystem::path state_file;
  std::filesystem::path fallback_state_file;
  // The relay link's files (see relay_files.h); none: the working directory.
  std::optional<std::filesystem::path> data_folder;
  // Ends the relay link's calls under way once raised (see start_relay); none: only their limits.
  const platform::StopFlag* relay_stop = nullptr;
  UpgradeInstallSettings upgrade;
  // The wall clock that paces the relay link's commands.
  std::function<std::chrono::system_clock::time_point()> clock;
  // The locale setting (VELMORA_LOCALE) of the texts written into a pane, as the pages' (see
  // resolve_ui_locale); none: Chinese.
  std::optional<std::string> ui_locale;
};

// This installation's account service and game platform (as `settings` name them), the agents'
// own session stores under the home folder, no folder dialog, the routing table's local address,
// desktop-state.toml and the relay link's files in the data folder, npm into the game agent's
// runtime folder with the UI log in the data folder, and the system clock. Once `stop` is raised,
// the calls of the account service, the game platform and the relay under way end, and so does an
// unpack (none: only their limits end them; given, it lives as long as the process).
DesktopBackendServices default_desktop_backend_services(const EnvironmentSettings& settings,
                                                        const platform::StopFlag* stop);

}  // namespace brovanthe
