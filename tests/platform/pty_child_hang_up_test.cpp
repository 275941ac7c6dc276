#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/child_process.h"
#include "pty_test_support.h"
#include "test_support/temp_dir.h"

namespace brovanthe::platform::test {
namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ChildHangUp, ReachesTheForegroundJobAndTheChild) {
  test_support::TempDir folder;
  const std::string log = (folder.path() / "hang-ups").string();
  // With job control on, the job runs in a group of its own that holds the terminal. The child
  // outlives the job until its own hang-up: the job's comes first, and on a busy machine the job
  // could end, and the child after it, before the second was sent.
  auto run = start_on_pty(shell_command(
      "trap 'echo child >> " + log + "; exit' HUP; set -m; sh -c 'trap \"echo job >> " + log +
      "; exit\" HUP; echo rea\"\"dy; while :; do sleep 0.05; done'; while :; do sleep 0.05; done"));
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->output.wait_for_text("ready")) << run->output.text();
  auto terminal = run->pty.job_control();
  ASSERT_TRUE(terminal.ok()) << terminal.error().chain();
  ASSERT_EQ(terminal->session, run->child.pid());
  ASSERT_NE(terminal->foreground_group, run->child.pid());

  ASSERT_TRUE(run->child.hang_up(*terminal).ok());
  EXPECT_TRUE(eventually([&] { return file_text(log) == "job\nchild\n"; }, kPatience)) << file_text(log);
}

TEST(ChildHangUp, AReapedChildIsHungUpNoMore) {
  test_support::TempDir folder;
  const std::string log = (folder.path() / "hang-ups").string();
  const std::string ready = (folder.path() / "ready").string();
  // The grandchild stays in the child's group, which holds the terminal, and
  // keeps no hold on the pty; the child ends once the grandchild's traps are set.
  auto run = start_on_pty(shell_command("(trap 'echo hup >> " + log + "' HUP; trap 'echo usr1 >> " + log +
                                        "' USR1; touch " + ready +
                                        "; while :; do sleep 0.05; done) </dev/null >/dev/null 2>&1 & "
                                        "echo \"grandchild $!\"; until [ -e " +
                                        ready + " ]; do sleep 0.01; done"));
  ASSERT_TRUE(run);
  const pid_t grandchild = grandchild_pid(run->output);
  ASSERT_GT(grandchild, 0) << run->output.text();
  ASSERT_TRUE(eventually(
      [&] {
        auto ended = run->child.try_wait();
        return ended.ok() && ended->has_value();
      },
      kPatience));
  // The system hangs up the terminal's foreground group when its session's leader exits.
  ASSERT_TRUE(eventually([&] { return file_text(log) == "hup\n"; }, kPatience)) << file_text(log);

  // What the terminal showed while the child ran: its own group in the foreground.
  const PtyJobControl while_running{run->child.pid(), run->child.pid()};
  EXPECT_TRUE(run->child.hang_up(while_running).ok());
  EXPECT_TRUE(run->child.kill_and_reap().ok());
  // A hang-up sent by those calls would be pending before this signal, and its trap (of the lower
  // signal number) would run first.
  ASSERT_EQ(::kill(grandchild, SIGUSR1), 0);
  ASSERT_TRUE(eventually([&] { return file_text(log).ends_with("usr1\n"); }, kPatience)) << file_text(log);
  EXPECT_EQ(file_text(log), "hup\nusr1\n") << "a group was signalled after the child was reaped";
  EXPECT_FALSE(process_is_dead_or_dying(grandchild));
  ::kill(grandchild, SIGKILL);
}

}  // namespace
}  // namespace brovanthe::platform::test
