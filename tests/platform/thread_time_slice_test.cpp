#include "platform/thread_time_slice.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <thread>

namespace brovanthe::platform {
namespace {

// The request sets the thread's nice value along with its slice: a niced
// program must stay niced, and a thread must not gain a priority it lacked.
TEST(ThreadTimeSliceTest, ShortSliceKeepsTheThreadsNiceValue) {
  std::thread([] {
    ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, 5), 0);
    EXPECT_TRUE(request_time_slice(std::chrono::microseconds(100)));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 5);
  }).join();
}

}  // namespace
}  // namespace brovanthe::platform
