/*
 * Checks how the upgrade dialog follows the reports of its worker. apply_upgrade_event takes one
 * report, changes the status and the list of installed components in place, may send the worker a
 * further check, and returns a value when a restart is due. The list links the steps: while it is
 * not empty, a finished check is read as the result of an install. After the restart,
 * finish_upgrade_restart writes the closing text.
 */
#include "app/upgrade/upgrade_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brovanthe {
namespace {

// The two items differ in both versions, so a row shows whether the dialog kept its old items or
// took those of the check.
const UpgradeItem kOfferedItem{"Velmora Game", "1.0.0", "1.1.0"};
const UpgradeCandidate kCandidate{"1.1.0", "1.2.0"};
const UpgradeItem kCandidateItem{"Velmora Game", "1.1.0", "1.2.0"};

TEST(UpgradeProgress, EachWorkerReportMovesTheDialogByTheTable) {
  const std::vector<UpgradeComponent> one{UpgradeComponent{}};
  const struct {
    const char* name;
    // Not empty means that an install was reported and the check that confirms it is still to
    // come.
    std::vector<UpgradeComponent> installed_before;
    UpgradeEvent event;
    UpgradeStatus expected;
    std::vector<UpgradeComponent> installed_after;
    // A value asks for a restart. It is set in one row only, where an install was pending and the
    // check found nothing left.
    std::optional<std::size_t> restart;
    bool check_sent;
  } cases[] = {
      {"installed",
       {},
       {UpgradeEvent::Installed{one, "npm said ok"}},
       {true, true, false, 75, "安装完成，正在检测升级结果...", {kOfferedItem}},
       one,
       std::nullopt,
       true},
      {"install failed",
       one,
       {UpgradeEvent::InstallFailed{one, "npm exited 1"}},
       {true, false, true, 100, "升级失败：npm exited 1", {kOfferedItem}},
       {},
       std::nullopt,
       false},
      {"check failed keeps the install pending",
       one,
       {UpgradeEvent::CheckFailed{"offline"}},
       {true, false, true, 100, "升级检测失败：offline", {kOfferedItem}},
       one,
       std::nullopt,
       false},
      {"check without install, nothing new",
       {},
       {UpgradeEvent::CheckFinished{{}}},
       {false, false, true, 100, "当前已经是最新版本。", {}},
       {},
       std::nullopt,
       false},
      {"check without install, candidates",
       {},
       {UpgradeEvent::CheckFinished{{kCandidate}}},
       {true, false, true, 0, "检测到可升级组件。", {kCandidateItem}},
       {},
       std::nullopt,
       false},
      {"check after install, nothing left",
       one,
       {UpgradeEvent::CheckFinished{{}}},
       {true, false, true, 90, "升级成功，正在刷新窗口并重新加载新版本程序...", {}},
       {},
       1,
       false},
      {"check after install, still candidates",
       one,
       {UpgradeEvent::CheckFinished{{kCandidate}}},
       {true, false, true, 100, "升级后检测仍有待升级组件，请稍后重试。", {kCandidateItem}},
       {},
       std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [worker, worker_in] = make_unbounded_channel<UpgradeCommand>();
    // Each row starts from the same busy dialog, so whatever a report leaves alone, such as the
    // items after a failure, is seen to survive.
    UpgradeStatus status{true, true, false, 15, "正在升级 Velmora Game，请勿点 x...", {kOfferedItem}};
    std::vector<UpgradeComponent> installed = c.installed_before;
    EXPECT_EQ(apply_upgrade_event(status, installed, worker, c.event), c.restart);
    EXPECT_EQ(status, c.expected);
    // Each finished check leaves the list empty, while a failed check keeps it, so that a later
    // check can still complete the install.
    EXPECT_EQ(installed, c.installed_after);
    const auto command = worker_in.try_receive();
    // A reported install leaves the dialog busy at 75 percent; the check sent here brings the
    // report that moves it on.
    EXPECT_EQ(command.has_value(), c.check_sent);
    if (command) {
      EXPECT_TRUE(std::holds_alternative<UpgradeCommand::Check>(command->value));
    }
  }
}

TEST(UpgradeProgress, TheRestartEndsTheDialogWithTheNumberOfWindowsReopened) {
  UpgradeStatus status{true, false, true, 90, "升级成功，正在刷新窗口并重新加载新版本程序...", {}};
  finish_upgrade_restart(status, 2);
  EXPECT_EQ(status, (UpgradeStatus{true, false, true, 100, "升级成功，已重启 2 个窗口。可以点 x。", {}}));
  // With no window reopened, the text leaves the count out.
  finish_upgrade_restart(status, 0);
  EXPECT_EQ(status.message, "升级成功。可以点 x。");
}

TEST(UpgradeProgress, AnInstalledReportToAGoneWorkerStillMovesTheDialog) {
  auto [worker, worker_in] = make_unbounded_channel<UpgradeCommand>();
  { auto gone = std::move(worker_in); }
  UpgradeStatus status;
  std::vector<UpgradeComponent> installed;
  // The receiver was destroyed at the end of the inner scope, so the check cannot be delivered.
  // The report is applied all the same, and the failed send does not show in the return value.
  EXPECT_EQ(
      apply_upgrade_event(status, installed, worker, {UpgradeEvent::Installed{{UpgradeComponent{}}, ""}}),
      std::nullopt);
  EXPECT_EQ(status.progress_percent, 75);
}

}  // namespace
}  // namespace brovanthe
