/*
 * Lowers the soft descriptor limit to 512, raises it again through the tested call, and checks
 * that this process now has the hard limit while a shell started afterwards on a pseudo-terminal
 * still reports 512.
 */
#include "platform/descriptor_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "pty_test_support.h"
#include "test_support/once_per_process.h"

namespace brovanthe::platform::test {
namespace {

TEST(DescriptorLimit, RaisedForThisProcessButNotForChildren) {
  if (test_support::ran_before_in_this_process()) GTEST_SKIP() << "the limit is raised once per process";
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 1024) GTEST_SKIP() << "the hard limit is too low to lower the soft one";
  // Start from a soft limit below the hard one, as most systems do.
  const rlimit lowered{512, limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

  raise_descriptor_limit();
  EXPECT_EQ(descriptor_limit(), limit.rlim_max);

  auto run = start_on_pty(shell_command("ulimit -n"));
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->output.wait_for_end());
  // The terminal turns the shell's newline into a carriage return and a newline.
  EXPECT_EQ(run->output.text(), "512\r\n");
}

}  // namespace
}  // namespace brovanthe::platform::test
