#include "base/change_bell.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace brovanthe
