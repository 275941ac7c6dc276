#include "terminal_core/views/push_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using Clock = PushBudget::Clock;

TEST(PushBudgetTest, SmallPushesGoAtOnceWhileWholeViewsGoAboutOnceASecond) {
  PushBudget budget;
  auto now = Clock::now();
  // A quiet budget lets a burst of whole views through, then holds the next.
  for (int whole = 0; whole < static_cast<int>(PushBudget::kBurst); ++whole) {
    ASSERT_EQ(budget.ready_at(1.0, now), now);
    budget.spend(1.0, now);
  }
  EXPECT_EQ(budget.ready_at(1.0, now), now + 1s);
  EXPECT_EQ(budget.ready_at(0.25, now), now + 250ms);

  // A flood sent whenever the budget allows: one whole view a second.
  int sent = 0;
  for (const auto end = now + 10s; now < end; ++sent) {
    now = budget.ready_at(1.0, now);
    budget.spend(1.0, now);
  }
  EXPECT_EQ(sent, 10);

  // Once the flood stops, a changed line waits only for its own sliver.
  EXPECT_EQ(budget.ready_at(0.05, now), now + 50ms);
  now += 2s;
  for (int key = 0; key < 30; ++key) {
    ASSERT_EQ(budget.ready_at(0.05, now), now) << key;
    budget.spend(0.05, now);
    now += 33ms;
  }
}

// A push is weighed against its whole view, or against kLeastWholeBytes when the view is smaller.
TEST(PushBudgetTest, ThePushesOfASmallViewAreWeighedAsOfALargerOne) {
  constexpr std::size_t kLeast = PushBudget::kLeastWholeBytes;
  EXPECT_DOUBLE_EQ(PushBudget::cost(20000, 20000), 1.0);
  EXPECT_DOUBLE_EQ(PushBudget::cost(kLeast, kLeast), 1.0);
  EXPECT_DOUBLE_EQ(PushBudget::cost(2000, 20000), 0.1);
  EXPECT_DOUBLE_EQ(PushBudget::cost(300, 400), 300.0 / kLeast);

  // A key typed three times a second on a nearly blank screen, whose echo is most of the whole
  // view: every echo goes at once.
  PushBudget budget;
  auto now = Clock::now();
  for (int key = 0; key < 60; ++key) {
    const double echo = PushBudget::cost(300, 400);
    ASSERT_EQ(budget.ready_at(echo, now), now) << key;
    budget.spend(echo, now);
    now += 333ms;
  }
}

TEST(PushBudgetTest, APushDearerThanAFullBucketWaitsOnlyForAFullBucket) {
  PushBudget budget;
  const auto now = Clock::now();
  EXPECT_EQ(budget.ready_at(5.0, now), now);
  budget.spend(1.5, now);
  EXPECT_EQ(budget.ready_at(5.0, now), now + 1500ms);
}

}  // namespace
}  // namespace brovanthe
