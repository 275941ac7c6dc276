#pragma once

#include <vector>

#include "app/upgrade/upgrade_messages.h"
#include "base/channel.h"
#include "base/result.h"
#include "protocol/desktop_action_result.h"
#include "protocol/desktop_state.h"

namespace brovanthe {

// A candidate as the dialog lists it, under the name "Velmora Game".
UpgradeItem upgrade_item_from_candidate(const UpgradeCandidate& candidate);
std::vector<UpgradeItem> upgrade_items_from_candidates(const std::vector<UpgradeCandidate>& candidates);

// The dialog at start: shown, closable and idle when there are candidates; hidden otherwise.
UpgradeStatus initial_upgrade_status(const std::vector<UpgradeCandidate>& candidates);

// Starts installing the offered "Velmora Game" items: the dialog turns busy
// and cannot be closed, `installed_items` is emptied and one Install command
// goes to the worker. While busy, answers ok false with the dialog's text.
// Fails only when the worker has ended; the dialog then stays busy.
Result<DesktopActionResult> confirm_upgrade(UpgradeStatus& status,
                                            std::vector<UpgradeComponent>& installed_items,
                                            ChannelSender<UpgradeCommand>& worker);

// Hides the dialog when it may be closed.
DesktopActionResult dismiss_upgrade(UpgradeStatus& status);

}  // namespace brovanthe
