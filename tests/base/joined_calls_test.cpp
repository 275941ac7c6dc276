/*
 * Checks that overlapping calls with one key run once and share the outcome, be it a value or an
 * exception. Each test holds the first call open on a promise, waits until the others are counted
 * as waiting, and only then releases it, so the overlap does not depend on timing.
 */
#include "base/joined_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support/eventually.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;

// Calls of one key made while the first runs wait for it and share its result; calls of another key,
// and calls after it ended, run on their own.
TEST(JoinedCallsTest, CallsThatOverlapTheRunningOneShareItsResult) {
  JoinedCalls<std::string> calls;
  std::atomic<int> runs = 0;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  const auto held_call = [&] {
    ++runs;
    released.wait();
    return std::string("game-1");
  };

  // std::launch::async forces a thread of its own; a deferred call would not start before get, and
  // runs would stay 0.
  auto first = std::async(std::launch::async, [&] { return calls.run("snake", held_call); });
  EXPECT_TRUE(test_support::eventually([&] { return runs == 1; }, 10s));
  constexpr int kJoined = 8;
  std::vector<std::future<std::string>> joined;
  for (int i = 0; i < kJoined; ++i) {
    joined.push_back(std::async(std::launch::async, [&] { return calls.run("snake", held_call); }));
  }
  // Only the callers that joined are counted, not the one running, hence 8 and not 9. Releasing
  // earlier could let a late caller start a second run.
  EXPECT_TRUE(test_support::eventually([&] { return calls.waiting("snake") == kJoined; }, 10s));
  // Made while snake is still held, so it can return only if keys do not block each other.
  EXPECT_EQ(calls.run("tetris", [] { return std::string("game-2"); }), "game-2") << "another key runs";
  release.set_value();

  EXPECT_EQ(first.get(), "game-1");
  for (auto& call : joined) EXPECT_EQ(call.get(), "game-1");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(calls.waiting("snake"), 0u);
  EXPECT_EQ(calls.run("snake", [] { return std::string("game-3"); }), "game-3") << "a later call runs anew";
}

TEST(JoinedCallsTest, AThrownExceptionReachesEveryCallerAndEndsTheRun) {
  JoinedCalls<int> calls;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> started = false;
  auto first = std::async(std::launch::async, [&] {
    // The return type is spelled out because a body that only throws would be deduced as void.
    return calls.run("snake", [&]() -> int {
      started = true;
      released.wait();
      throw std::runtime_error("platform gone");
    });
  });
  EXPECT_TRUE(test_support::eventually([&] { return started.load(); }, 10s));
  // This callable would return 1 if it ran, so the exception expected from it below shows that it
  // took the first call's outcome.
  auto joined = std::async(std::launch::async, [&] { return calls.run("snake", [] { return 1; }); });
  EXPECT_TRUE(test_support::eventually([&] { return calls.waiting("snake") == 1; }, 10s));
  release.set_value();

  EXPECT_THROW(first.get(), std::runtime_error);
  EXPECT_THROW(joined.get(), std::runtime_error);
  EXPECT_EQ(calls.run("snake", [] { return 2; }), 2);
}

}  // namespace
}  // namespace brovanthe
