#include "terminal_core/views/push_budget.h"

#include <algorithm>

namespace brovanthe {

double PushBudget::cost(std::size_t bytes, std::size_t whole_bytes) {
  return static_cast<double>(bytes) / static_cast<double>(std::max(whole_bytes, kLeastWholeBytes));
}

double PushBudget::available(Clock::time_point now) const {
  if (now <= counted_at_) return tokens_;
  const double seconds = std::chrono::duration<double>(now - counted_at_).count();
  return std::min(kBurst, tokens_ + seconds * kWholeViewsPerSecond);
}

PushBudget::Clock::time_point PushBudget::ready_at(double cost, Clock::time_point now) const {
  // A push dearer than the bucket holds waits for a full bucket rather than for good.
  const double missing = std::min(cost, kBurst) - available(now);
  // Within rounding of nothing: the wait would round to no time at all.
  if (missing <= 1e-9) return now;
  return now +
         std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(missing / kWholeViewsPerSecond));
}

void PushBudget::spend(double cost, Clock::time_point now) {
  tokens_ = available(now) - cost;
  counted_at_ = std::max(counted_at_, now);
}

}  // namespace brovanthe
