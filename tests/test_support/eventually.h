#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace brovanthe::test_support {

// Polls `condition` until it holds or `limit` has passed; true when it held. The condition is asked once
// more after the limit, so a slow machine does not fail a wait that ended just in time.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const bool past_deadline = std::chrono::steady_clock::now() >= deadline;
    if (condition()) return true;
    if (past_deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace brovanthe::test_support
