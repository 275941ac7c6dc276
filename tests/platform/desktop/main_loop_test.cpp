#include "platform/desktop/main_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>

namespace brovanthe::platform {
namespace {

// A stop request that comes while the program still starts, before its loop runs, must neither
// end the process nor be lost: the loop handles it, once per signal, as soon as it runs.
TEST(MainLoop, TerminationSignalsCaughtBeforeTheLoopRunsAreHandledOnceItRuns) {
  MainLoop loop;
  int handled = 0;
  ASSERT_TRUE(loop.on_termination_signals([&] {
    if (++handled == 2) loop.quit(7);
  }));
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_EQ(std::raise(SIGINT), 0);
  // A lost signal would leave the loop running; this ends it instead.
  const guint guard = g_timeout_add_seconds(
      10,
      +[](gpointer data) -> gboolean {
        static_cast<MainLoop*>(data)->quit(1);
        return G_SOURCE_REMOVE;
      },
      &loop);
  EXPECT_EQ(loop.run(), 7);
  EXPECT_EQ(handled, 2);
  if (handled == 2) g_source_remove(guard);  // the guard has not fired
}

}  // namespace
}  // namespace brovanthe::platform
