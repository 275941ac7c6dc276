#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/history/desktop_persisted_state.h"
#include "app/history/path_history.h"
#include "app/relay/relay_link.h"
#include "app/upgrade/upgrade_messages.h"
#include "base/channel.h"
#include "protocol/desktop_state.h"

namespace brovanthe {

// Everything mutable of the desktop backend, behind its one mutex.
struct DesktopBackendState {
  ChannelSender<UpgradeCommand> upgrade_commands;
  ChannelReceiver<UpgradeEvent> upgrade_events;
  // The relay link's channels, login, session and pairing state.
  RelayHandle relay;
  // Normalised and most recent first, apart from entries added since the last normalisation.
  PathHistory history;
  // Empty; sent as the status of every desktop state.
  std::string status;
  UpgradeStatus upgrade;
  // Installed components whose follow-up check is pending.
  std::vector<UpgradeComponent> installed_items;
  // Also shows the relay panel as enabled when the relay itself is off.
  std::string lan_base_url;
  // Read at start and written back unchanged by every save.
  std::uint64_t last_prompt_epoch_day = 0;
  // The last run's windows not yet reopened, with the one to make active: every save keeps them in
  // the layout until the reopening has ended, so a program stopped before then loses none.
  WorkspacePersistedState reopening;
};

}  // namespace brovanthe
