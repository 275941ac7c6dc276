#include "base/change_bell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace brovanthe {
namespace {

TEST(ChangeBellTest, RingsEveryListenerUntilItsListeningIsDropped) {
  const auto bell = std::make_shared<ChangeBell>();
  int first = 0;
  int second = 0;
  auto first_listening = ChangeBell::listen(bell, [&] { ++first; });
  {
    auto second_listening = ChangeBell::listen(bell, [&] { ++second; });
    bell->ring();
  }
  bell->ring();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

TEST(ChangeBellTest, AListeningMayOutliveItsBell) {
  auto bell = std::make_shared<ChangeBell>();
  auto listening = ChangeBell::listen(bell, [] {});
  bell.reset();
}

// Once a listening is dropped, no call of its listener is under way: what
// the listener uses may go with it.
TEST(ChangeBellTest, DroppingAListeningWaitsForARingUnderWay) {
  const auto bell = std::make_shared<ChangeBell>();
  std::atomic<bool> stop{false};
  std::thread ringer([&] {
    while (!stop) bell->ring();
  });
  for (int i = 0; i < 200; ++i) {
    auto alive = std::make_shared<std::atomic<int>>(0);
    auto listening = ChangeBell::listen(bell, [raw = alive.get()] { raw->fetch_add(1); });
    listening = ChangeBell::Listening();
    alive.reset();  // a call after the drop would touch freed memory (found by ASan)
  }
  stop = true;
  ringer.join();
}

// A listener posts while a gateway's thread listens or stops listening to
// the same bell: neither may wait for the other's call.
TEST(ChangeBellTest, ListeningWaitsForNoRingUnderWay) {
  const auto bell = std::make_shared<ChangeBell>();
  std::promise<void> listened;
  auto listened_future = listened.get_future();
  std::promise<void> called;
  bool saw_listen = false;
  auto slow = ChangeBell::listen(bell, [&] {
    called.set_value();
    // Far beyond a listen's own time: a listen waiting for this call fails the test.
    saw_listen = listened_future.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  });
  std::thread ringer([&] { bell->ring(); });
  called.get_future().wait();
  {
    auto other = ChangeBell::listen(bell, [] {});
  }
  listened.set_value();
  ringer.join();
  EXPECT_TRUE(saw_listen);
}

}  // namespace
}  // namespace brovanthe
