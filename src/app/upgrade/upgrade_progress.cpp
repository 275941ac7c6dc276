/*
 * Advances the upgrade dialog with each worker report and tells the caller when to restart
 * windows. `installed_items` links the reports: Installed fills it and CheckFinished empties it,
 * which is how a check that confirms an install is told from a plain one.
 */
#include "app/upgrade/upgrade_progress.h"

#include <fmt/format.h>

#include "app/upgrade/upgrade_prompt.h"

namespace brovanthe {
namespace {

// Keeps can_close the opposite of busy, so dismiss_upgrade refuses while work is under way.
void show(UpgradeStatus& status, bool busy, std::uint8_t percent, std::string message) {
  status.visible = true;
  status.busy = busy;
  status.can_close = !busy;
  status.progress_percent = percent;
  status.message = std::move(message);
}

// Holds references only and lives for a single visit. Its result is empty except when a check
// confirms an install.
struct EventApplier {
  UpgradeStatus& status;
  std::vector<UpgradeComponent>& installed_items;
  ChannelSender<UpgradeCommand>& worker;

  std::optional<std::size_t> operator()(UpgradeEvent::Installed& event) {
    show(status, true, 75, "安装完成，正在检测升级结果...");
    installed_items = std::move(event.items);
    // A worker that has ended leaves the dialog waiting; nothing else can be done.
    (void)worker.send({UpgradeCommand::Check{}});
    return std::nullopt;
  }
  std::optional<std::size_t> operator()(UpgradeEvent::InstallFailed& event) {
    show(status, false, 100, fmt::format("升级失败：{}", event.error));
    installed_items.clear();
    return std::nullopt;
  }
  std::optional<std::size_t> operator()(UpgradeEvent::CheckFailed& event) {
    show(status, false, 100, fmt::format("升级检测失败：{}", event.error));
    return std::nullopt;
  }
  std::optional<std::size_t> operator()(UpgradeEvent::CheckFinished& event) {
    const bool after_install = !installed_items.empty();
    const bool up_to_date = event.candidates.empty();
    status.items = upgrade_items_from_candidates(event.candidates);
    if (!after_install && up_to_date) {
      show(status, false, 100, "当前已经是最新版本。");
      // Has to follow show(), which makes the dialog visible.
      status.visible = false;
      return std::nullopt;
    }
    if (!after_install) {
      show(status, false, 0, "检测到可升级组件。");
      return std::nullopt;
    }
    // Counted before the clear, because the count is the result that asks for the restart.
    const std::size_t installed = installed_items.size();
    installed_items.clear();
    if (!up_to_date) {
      show(status, false, 100, "升级后检测仍有待升级组件，请稍后重试。");
      return std::nullopt;
    }
    // Stops at 90 because finish_upgrade_restart sets 100 once the windows have been dealt with.
    show(status, false, 90, "升级成功，正在刷新窗口并重新加载新版本程序...");
    return installed;
  }
};

}  // namespace

std::optional<std::size_t> apply_upgrade_event(UpgradeStatus& status,
                                               std::vector<UpgradeComponent>& installed_items,
                                               ChannelSender<UpgradeCommand>& worker, UpgradeEvent event) {
  // `event` is this function's own copy, passed on as non-const so that the applier can move the
  // items out of it.
  return std::visit(EventApplier{status, installed_items, worker}, event.value);
}

void finish_upgrade_restart(UpgradeStatus& status, std::size_t reopened) {
  status.progress_percent = 100;
  status.message =
      reopened > 0 ? fmt::format("升级成功，已重启 {} 个窗口。可以点 x。", reopened) : "升级成功。可以点 x。";
}

}  // namespace brovanthe
