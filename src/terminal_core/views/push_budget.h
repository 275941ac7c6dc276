#pragma once

#include <chrono>
#include <cstddef>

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
  // A view smaller than this is weighed as if it were this large: on a nearly
  // blank screen a typed key's echo is most of the whole view's bytes, and
  // would go about once a second.
  static constexpr std::size_t kLeastWholeBytes = 4096;

  // The cost of a push of `bytes` for a view whose whole takes `whole_bytes`:
  // 1 for a whole view of kLeastWholeBytes or more.
  static double cost(std::size_t bytes, std::size_t whole_bytes);
  // When a push costing `cost` may go: `now` or earlier when the budget holds it.
  Clock::time_point ready_at(double cost, Clock::time_point now) const;
  // Takes the cost of a push that went.
  void spend(double cost, Clock::time_point now);

 private:
  double available(Clock::time_point now) const;

  double tokens_ = kBurst;
  Clock::time_point counted_at_{};
};

}  // namespace brovanthe
