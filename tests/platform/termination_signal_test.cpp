#include "platform/termination_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <thread>

#include "platform/termination_stop.h"
#include "test_support/eventually.h"
#include "test_support/once_per_process.h"

namespace brovanthe::platform {
namespace {

// The first stop request waits for the thread that ends the program, but raises the stop at once
// for the work under way; a second one is handled on a thread of its own although nobody has taken
// the first.
TEST(TerminationSignalTest, TheFirstSignalRaisesTheStopAtOnceAndALaterOneRunsTheRepeatHandler) {
  if (test_support::ran_before_in_this_process())
    GTEST_SKIP() << "the first stop request comes once per process";
  ASSERT_TRUE(catch_termination_signals());
  StopFlag stop;
  auto watching = TerminationStop::start(stop);
  ASSERT_TRUE(watching) << watching.error().chain();
  auto repeated = std::make_shared<std::promise<std::thread::id>>();
  ASSERT_TRUE(
      on_repeated_termination_signal([repeated] { repeated->set_value(std::this_thread::get_id()); }));
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_EQ(std::raise(SIGINT), 0);
  auto handled = repeated->get_future();
  ASSERT_EQ(handled.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(handled.get(), std::this_thread::get_id());
  EXPECT_TRUE(test_support::eventually([&] { return stop.raised(); }, std::chrono::seconds(10)));
  EXPECT_EQ(wait_for_termination_signal(), SIGTERM) << "the first is still there to be taken";
}

}  // namespace
}  // namespace brovanthe::platform
