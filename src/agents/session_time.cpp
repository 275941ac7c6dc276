/*
 * Converts seconds or milliseconds to clock times, held at the ends of the clock's range, and
 * turns clock times back into millisecond keys for comparing.
 */
#include "agents/session_time.h"

namespace brovanthe::agents {
namespace {

using Clock = std::chrono::system_clock;
using Ticks = Clock::duration::rep;

// The clock's tick differs between standard libraries, so the factors are derived from its
// duration type.
constexpr Ticks kTicksPerSecond =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count();
constexpr Ticks kTicksPerMilli =
    std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(1)).count();

}  // namespace

Clock::time_point saturating_time(std::int64_t seconds, std::int64_t nanoseconds) {
  Ticks ticks;
  // The builtin reports a product that does not fit instead of overflowing; the sign of `seconds`
  // then tells which end was passed.
  if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks)) {
    return seconds < 0 ? Clock::time_point::min() : Clock::time_point::max();
  }
  // Anything finer than a tick is cut off: with microsecond ticks, 1999 nanoseconds add 1.
  auto fraction = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)).count();
  if (__builtin_add_overflow(ticks, fraction, &ticks)) return Clock::time_point::max();
  return Clock::time_point(Clock::duration(ticks));
}

Clock::time_point saturating_time_from_millis(std::uint64_t millis_since_epoch) {
  Ticks ticks;
  if (__builtin_mul_overflow(millis_since_epoch, kTicksPerMilli, &ticks)) return Clock::time_point::max();
  return Clock::time_point(Clock::duration(ticks));
}

std::uint64_t time_key(Clock::time_point time) {
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // A negative count cast to unsigned would become a huge key and rank as the newest; 0 ranks it
  // oldest.
  return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

}  // namespace brovanthe::agents
