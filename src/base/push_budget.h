#pragma once

#include <chrono>

namespace brovanthe {

// Paces the pushes of one changing view by their size, as a token bucket
// counted in whole views: on average at most kWholeViewsPerSecond whole
// views' worth of bytes a second, kBurst of them at once after a quiet
// spell. A push that changes a line costs a sliver of a whole and goes at
// once; a flood, whose every push is about a whole view, goes about once a
// second. The caller sends the newest view when the budget allows, so a
// held push never becomes a backlog.
class PushBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kWholeViewsPerSecond = 1.0;
  static constexpr double kBurst = 4.0;

  // When a push costing `cost` (its bytes over the whole view's bytes, so 1
  // for a whole view) may go: `now` or earlier when the budget holds it.
  Clock::time_point ready_at(double cost, Clock::time_point now) const;
  // Takes the cost of a push that went.
  void spend(double cost, Clock::time_point now);

 private:
  double available(Clock::time_point now) const;

  double tokens_ = kBurst;
  Clock::time_point counted_at_{};
};

}  // namespace brovanthe
