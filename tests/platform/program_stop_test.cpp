#include "platform/program_stop.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace brovanthe::platform {
namespace {

// Whoever waits to end the program learns of the stop however its wait and the request fall: a
// main loop that starts after a stop request (a signal during the start) is woken as it registers.
TEST(ProgramStopTest, EveryWaiterLearnsOfTheStopOnceWhicheverComesFirst) {
  ProgramStop stop;
  int woken_before = 0;
  stop.on_request([&] { ++woken_before; });
  auto waited = std::async(std::launch::async, [&] { stop.wait(); });
  EXPECT_FALSE(stop.flag().raised());

  std::thread([&] { stop.request(); }).join();
  stop.request();
  EXPECT_TRUE(stop.flag().raised());
  EXPECT_EQ(woken_before, 1) << "the second request does nothing";
  waited.get();

  int woken_after = 0;
  stop.on_request([&] { ++woken_after; });
  EXPECT_EQ(woken_after, 1) << "a wake registered after the request runs at once";
  stop.on_request({});
  stop.request();
  EXPECT_EQ(woken_after, 1);
}

}  // namespace
}  // namespace brovanthe::platform
