#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/upgrade/upgrade_messages.h"
#include "base/channel.h"
#include "protocol/desktop_state.h"

namespace brovanthe {

// Moves the upgrade dialog on by one report of the upgrade worker: an install is followed by a
// check (sent to `worker`), and a check that finds nothing left after an install asks for the
// game-agent windows to be restarted: the result is then the number of components installed.
std::optional<std::size_t> apply_upgrade_event(UpgradeStatus& status,
                                               std::vector<UpgradeComponent>& installed_items,
                                               ChannelSender<UpgradeCommand>& worker, UpgradeEvent event);

// The dialog once the game-agent windows are restarted, `reopened` of them successfully.
void finish_upgrade_restart(UpgradeStatus& status, std::size_t reopened);

}  // namespace brovanthe
