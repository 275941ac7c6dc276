/*
 * Builds the upgrade dialog from the candidates of a check and answers the user's confirm and
 * close. Confirming locks the dialog through busy and can_close before the Install command is
 * sent; the worker's later reports unlock it. The busy flag also keeps a second confirm from
 * sending another Install.
 */
#include "app/upgrade/upgrade_prompt.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace brovanthe {

UpgradeItem upgrade_item_from_candidate(const UpgradeCandidate& candidate) {
  return {std::string(kVelmoraGameName), candidate.current_version, candidate.latest_version};
}

std::vector<UpgradeItem> upgrade_items_from_candidates(const std::vector<UpgradeCandidate>& candidates) {
  std::vector<UpgradeItem> items;
  std::transform(candidates.begin(), candidates.end(), std::back_inserter(items),
                 upgrade_item_from_candidate);
  return items;
}

UpgradeStatus initial_upgrade_status(const std::vector<UpgradeCandidate>& candidates) {
  UpgradeStatus status;
  status.items = upgrade_items_from_candidates(candidates);
  status.visible = !candidates.empty();
  status.can_close = true;
  if (!candidates.empty()) status.message = "Updates are available";
  return status;
}

Result<DesktopActionResult> confirm_upgrade(UpgradeStatus& status,
                                            std::vector<UpgradeComponent>& installed_items,
                                            ChannelSender<UpgradeCommand>& worker) {
  if (status.busy) return DesktopActionResult{false, status.message, std::nullopt, std::nullopt};
  // Items are recognised by name alone, and each match counts: two matching items put the name in
  // the message twice and two components in the command.
  const auto count = std::count_if(status.items.begin(), status.items.end(),
                                   [](const UpgradeItem& item) { return item.name == kVelmoraGameName; });
  if (count == 0) {
    status.message = "当前没有可升级组件。";
    status.can_close = true;
    // Having nothing to install is answered as success, and the dialog's visibility is left as it
    // was.
    return DesktopActionResult{true, status.message, std::nullopt, std::nullopt};
  }
  const std::vector<std::string_view> names(static_cast<std::size_t>(count), kVelmoraGameName);
  status.visible = true;
  status.busy = true;
  status.can_close = false;
  status.progress_percent = 15;
  // Items left from an earlier install would make the next finished check look like the
  // confirmation of this one.
  installed_items.clear();
  status.message = fmt::format("正在升级 {}，请勿点 x...", fmt::join(names, "、"));
  if (!worker.send({UpgradeCommand::Install{std::vector<UpgradeComponent>(names.size())}})) {
    return Error("failed to start upgrade: sending on a closed channel");
  }
  return DesktopActionResult{true, "upgrade started", std::nullopt, std::nullopt};
}

DesktopActionResult dismiss_upgrade(UpgradeStatus& status) {
  if (status.busy || !status.can_close) {
    return {false, "升级还没有完成，暂时不能点 x。", std::nullopt, std::nullopt};
  }
  // Only hides the dialog; its items and message are kept.
  status.visible = false;
  return {true, "upgrade prompt dismissed", std::nullopt, std::nullopt};
}

}  // namespace brovanthe
