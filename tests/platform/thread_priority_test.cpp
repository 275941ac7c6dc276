/*
 * Compares nice values inside and outside a thread that lowers its own priority.
 */
#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace brovanthe::platform {
namespace {

int this_thread_nice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

TEST(ThreadPriorityTest, LowersOnlyTheCallingThreadAndTheThreadsItStarts) {
  const int before = this_thread_nice();
  int lowered = 0;
  int started_later = 0;
  // The lowering happens on a throwaway thread, as an unprivileged thread may be unable to undo
  // it.
  std::thread([&] {
    run_this_thread_in_background();
    lowered = this_thread_nice();
    std::thread([&] { started_later = this_thread_nice(); }).join();
  }).join();
  // A higher nice value means less priority, so a thread already above kBackgroundNice keeps its
  // value.
  EXPECT_EQ(lowered, std::max(before, kBackgroundNice));
  EXPECT_EQ(started_later, lowered);
  EXPECT_EQ(this_thread_nice(), before);
}

}  // namespace
}  // namespace brovanthe::platform
