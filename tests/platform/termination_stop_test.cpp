#include "platform/termination_stop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <thread>

namespace brovanthe::platform {
namespace {

using namespace std::chrono_literals;

// The first stop request is seen at once, by the flag and by whoever waits to end the program,
// although nobody takes the signal; a second one is handled on the watcher's thread, for the
// thread that ends the program may be held up.
TEST(TerminationStopTest, TheFirstSignalRequestsTheStopAndALaterOneRunsTheRepeatHandler) {
  ProgramStop stop;
  auto woken = std::make_shared<std::promise<void>>();
  stop.on_request([woken] { woken->set_value(); });
  auto watching = TerminationStop::start(stop);
  ASSERT_TRUE(watching) << watching.error().chain();
  auto repeated = std::make_shared<std::promise<std::thread::id>>();
  (*watching)->on_repeated_signal([repeated] { repeated->set_value(std::this_thread::get_id()); });

  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_EQ(woken->get_future().wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(stop.flag().raised());
  stop.wait();

  ASSERT_EQ(std::raise(SIGINT), 0);
  auto handled = repeated->get_future();
  ASSERT_EQ(handled.wait_for(10s), std::future_status::ready);
  EXPECT_NE(handled.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace brovanthe::platform
