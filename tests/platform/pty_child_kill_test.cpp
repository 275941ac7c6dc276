#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/child_process.h"
#include "pty_test_support.h"

namespace brovanthe::platform::test {
namespace {

// A grandchild that ignores SIGHUP (so only a signal to the whole group ends
// it) and does not hold the pty open; the child prints its pid.
const std::string kStartGrandchild =
    "trap '' HUP; sleep 60 </dev/null >/dev/null 2>&1 & echo \"grandchild $!\"; ";

TEST(ChildKill, KillsTheWholeProcessGroupAndReapsTheChild) {
  auto run = start_on_pty(shell_command(kStartGrandchild + "wait"));
  ASSERT_TRUE(run);
  pid_t grandchild = grandchild_pid(run->output);
  ASSERT_GT(grandchild, 0) << run->output.text();

  ASSERT_TRUE(run->child.kill_and_reap().ok());
  auto ended = run->child.try_wait();
  ASSERT_TRUE(ended.ok());
  EXPECT_EQ(*ended, (ChildExit{std::nullopt, SIGKILL}));
  EXPECT_TRUE(eventually([&] { return process_is_dead_or_dying(grandchild); }, kPatience));
  EXPECT_TRUE(run->output.wait_for_end());
}

TEST(ChildKill, JobsInTheChildsSessionAreHungUpButThoseIgnoringItLiveOn) {
  // With job control the job has a group of its own: only the hang-up of the
  // session reaches it, not the kill of the child's group.
  auto run = start_on_pty(
      shell_command("set -m; sleep 61 </dev/null >/dev/null 2>&1 & echo \"grandchild $!\"; "
                    "trap '' HUP; sleep 62 </dev/null >/dev/null 2>&1 & echo \"grandchild $!\"; wait"));
  ASSERT_TRUE(run);
  const pid_t job = grandchild_pid(run->output);
  ASSERT_GT(job, 0) << run->output.text();
  ASSERT_TRUE(eventually(
      [&] {
        return run->output.text().find("grandchild", run->output.text().find("grandchild") + 1) !=
               std::string::npos;
      },
      kPatience));
  const std::string text = run->output.text();
  const pid_t ignoring = static_cast<pid_t>(std::stol(text.substr(text.rfind("grandchild ") + 11)));

  ASSERT_TRUE(run->child.kill_and_reap().ok());
  EXPECT_TRUE(eventually([&] { return process_is_dead_or_dying(job); }, kPatience));
  EXPECT_FALSE(process_is_dead_or_dying(ignoring));
  ::kill(ignoring, SIGKILL);
}

TEST(ChildKill, AReapedChildIsNeverSignalledAgain) {
  auto run = start_on_pty(shell_command(kStartGrandchild + "exit 3"));
  ASSERT_TRUE(run);
  pid_t grandchild = grandchild_pid(run->output);
  ASSERT_GT(grandchild, 0) << run->output.text();
  std::optional<ChildExit> ended;
  ASSERT_TRUE(eventually(
      [&] {
        auto checked = run->child.try_wait();
        if (checked.ok()) ended = *checked;
        return ended.has_value();
      },
      kPatience));
  EXPECT_EQ(*ended, (ChildExit{3, std::nullopt}));

  // The group's id may outlive the child, but once the child is reaped nothing
  // here is sure of it any more: killing is a success that sends nothing.
  EXPECT_TRUE(run->child.kill_and_reap().ok());
  EXPECT_TRUE(run->child.kill_and_reap().ok());
  EXPECT_FALSE(process_is_dead_or_dying(grandchild));
  ::kill(grandchild, SIGKILL);
}

TEST(ChildKill, KillingAChildThatExitedButWasNotReapedSucceeds) {
  auto run = start_on_pty(LaunchSpec{"true", {}, {}});
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->output.wait_for_end());
  ASSERT_TRUE(run->child.kill_and_reap().ok());
  auto ended = run->child.try_wait();
  ASSERT_TRUE(ended.ok());
  EXPECT_EQ(*ended, (ChildExit{0, std::nullopt})) << "it ended on its own, before the kill";
  EXPECT_TRUE(no_children_left());
}

TEST(ChildKill, DroppingAChildThatStillRunsKillsAndReapsIt) {
  auto run = start_on_pty(LaunchSpec{"sleep", {"60"}, {}});
  ASSERT_TRUE(run);
  auto running = run->child.try_wait();
  ASSERT_TRUE(running.ok());
  EXPECT_EQ(*running, std::nullopt);
  pid_t pid = run->child.pid();
  { ChildProcess dropped = std::move(run->child); }
  EXPECT_TRUE(no_children_left()) << "pid " << pid << " was left behind";
  EXPECT_TRUE(run->output.wait_for_end());
}

}  // namespace
}  // namespace brovanthe::platform::test
