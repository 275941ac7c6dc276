/*
 * Checks the upgrade dialog as the user works it: the state it opens with, confirming, and
 * dismissing. confirm_upgrade takes the offered items from the status, marks the dialog busy,
 * empties the list of installed components and sends one install command. dismiss_upgrade hides
 * the dialog only when it may be closed. A test confirms through Prompt, which keeps both ends of
 * the command channel, and then reads what a worker would receive.
 */
#include "app/upgrade/upgrade_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brovanthe {
namespace {

const DesktopActionResult kNotYet{false, "升级还没有完成，暂时不能点 x。", std::nullopt, std::nullopt};

UpgradeItem velmora(std::string latest = "2.0") { return {"Velmora Game", "1.0", std::move(latest)}; }

// The dialog with the worker's command channel, whose commands the test reads.
struct Prompt {
  UpgradeStatus status;
  // Starts with one component, so that a test can see the confirm empty the list.
  std::vector<UpgradeComponent> installed_items{UpgradeComponent{}};
  // The first element is the sender and the second the receiver. The default initializers let a
  // test build a Prompt from a status alone.
  std::pair<ChannelSender<UpgradeCommand>, ChannelReceiver<UpgradeCommand>> worker =
      make_unbounded_channel<UpgradeCommand>();

  Result<DesktopActionResult> confirm() { return confirm_upgrade(status, installed_items, worker.first); }
  std::vector<UpgradeCommand> sent() {
    std::vector<UpgradeCommand> commands;
    while (auto command = worker.second.try_receive()) commands.push_back(std::move(*command));
    return commands;
  }
};

TEST(UpgradePrompt, StartsShownOnlyWithCandidates) {
  // With no candidates the dialog is hidden, and it is already closable.
  const UpgradeStatus hidden = initial_upgrade_status({});
  EXPECT_EQ(hidden, (UpgradeStatus{false, false, true, 0, "", {}}));
  const UpgradeStatus offered = initial_upgrade_status({{"1.0", "2.0"}, {"1.1", "2.1"}});
  EXPECT_EQ(
      offered,
      (UpgradeStatus{
          true, false, true, 0, "Updates are available", {velmora("2.0"), {"Velmora Game", "1.1", "2.1"}}}));
}

TEST(UpgradePrompt, ConfirmingInstallsEveryVelmoraGameItem) {
  // Two candidates become two items of the same name, so the progress text holds that name twice
  // and the single command carries two components.
  Prompt prompt{initial_upgrade_status({{"1.0", "2.0"}, {"1.1", "2.1"}})};
  auto reply = prompt.confirm();
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, (DesktopActionResult{true, "upgrade started", std::nullopt, std::nullopt}));
  EXPECT_EQ(prompt.status, (UpgradeStatus{true,
                                          true,
                                          false,
                                          15,
                                          "正在升级 Velmora Game、Velmora Game，请勿点 x...",
                                          {velmora("2.0"), {"Velmora Game", "1.1", "2.1"}}}));
  EXPECT_TRUE(prompt.installed_items.empty());
  const auto sent = prompt.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* install = std::get_if<UpgradeCommand::Install>(&sent[0].value);
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->components.size(), 2u);

  // Busy: nothing more is sent, and the reply repeats the dialog's text.
  EXPECT_EQ(*prompt.confirm(),
            (DesktopActionResult{false, prompt.status.message, std::nullopt, std::nullopt}));
  EXPECT_TRUE(prompt.sent().empty());
  EXPECT_EQ(dismiss_upgrade(prompt.status), kNotYet);
  EXPECT_TRUE(prompt.status.visible);
}

TEST(UpgradePrompt, ConfirmingWithoutVelmoraGameItemsOnlyAllowsClosing) {
  // An empty list and a list with only another name both count as nothing to install. The dialog
  // starts locked; the confirm makes it closable and replaces the text, but leaves the 40 percent
  // and the items as they were.
  for (const auto& items : {std::vector<UpgradeItem>{}, std::vector<UpgradeItem>{{"Other", "1", "2"}}}) {
    Prompt prompt{{true, false, false, 40, "before", items}};
    EXPECT_EQ(*prompt.confirm(),
              (DesktopActionResult{true, "当前没有可升级组件。", std::nullopt, std::nullopt}));
    EXPECT_EQ(prompt.status, (UpgradeStatus{true, false, true, 40, "当前没有可升级组件。", items}));
    EXPECT_TRUE(prompt.sent().empty());
  }
}

TEST(UpgradePrompt, AnEndedWorkerFailsTheConfirmAndLeavesTheDialogBusy) {
  Prompt prompt{initial_upgrade_status({{"1.0", "2.0"}})};
  { auto gone = std::move(prompt.worker.second); }
  // Here the send is what fails, and its error is passed on behind the words "failed to start
  // upgrade".
  auto reply = prompt.confirm();
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().message(), "failed to start upgrade: sending on a closed channel");
  EXPECT_TRUE(prompt.status.busy);
  EXPECT_EQ(dismiss_upgrade(prompt.status), kNotYet);
}

TEST(UpgradePrompt, DismissingHidesOnlyAClosableIdleDialog) {
  // Being idle at 100 percent is not enough to close. Apart from the text, this dialog differs
  // from the next one only in its third field, and that decides.
  UpgradeStatus locked{true, false, false, 100, "x", {}};
  EXPECT_EQ(dismiss_upgrade(locked), kNotYet);
  EXPECT_TRUE(locked.visible);

  UpgradeStatus closable{true, false, true, 100, "done", {}};
  EXPECT_EQ(dismiss_upgrade(closable),
            (DesktopActionResult{true, "upgrade prompt dismissed", std::nullopt, std::nullopt}));
  EXPECT_FALSE(closable.visible);
}

}  // namespace
}  // namespace brovanthe
