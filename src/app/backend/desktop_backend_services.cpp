/*
 * Builds the backend's services from the environment settings and hands one stop flag to the
 * account, the game platform, its unpacking and the relay.
 */
#include "app/backend/desktop_backend_services.h"

#include <memory>
#include <utility>

#include "agents/agent_history.h"
#include "app/history/desktop_state_file.h"
#include "app/online/account/ensure_pallastro_identity.h"
#include "app/ui_log/ui_log.h"

namespace brovanthe {

DesktopBackendServices default_desktop_backend_services(const EnvironmentSettings& settings,
                                                        const platform::StopFlag* stop) {
  PallastroAccount account = installed_pallastro_account(settings);
  // Set before the lambda below copies the account; a flag set afterwards would not reach the
  // identity step.
  account.stop = stop;
  VelmoraPlatform velmora = installed_velmora_platform(settings);
  velmora.stop = stop;
  // The unpack limits carry their own stop pointer, so setting the platform's alone would not end
  // an unpack.
  velmora.unpack_limits.stop = stop;
  return {
      .account = account,
      .ensure_pallastro_identity = [account]() -> Result<void> {
        // Only success or failure is passed on; the identity is dropped, as the session's launch
        // needs just the token that this step leaves in place.
        if (auto identity = ensure_pallastro_identity(account); !identity) return identity.error();
        return Ok{};
      },
      .velmora = std::move(velmora),
      // Kept between polls: a poll then opens only the conversation files that changed.
      .read_agent_conversations = [stores = std::make_shared<agents::AgentConversationStores>(settings.home)](
                                      TerminalTarget target) { return stores->list(target); },
      .folder_dialog = std::make_shared<NoDisplayFolderDialog>(),
      .lan_probe = platform::detect_lan_ipv4,
      .state_file = desktop_state_path(settings.data_folder),
      .fallback_state_file = fallback_desktop_state_path(settings.data_folder),
      .data_folder = settings.data_folder,
      .relay_stop = stop,
      .upgrade = default_upgrade_install_settings(ui_log_path(settings.data_folder)),
      .clock = [] { return std::chrono::system_clock::now(); },
      .ui_locale = settings.ui_locale,
  };
}

}  // namespace brovanthe
