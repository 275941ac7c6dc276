#pragma once

#include <chrono>
#include <cstdint>

namespace brovanthe::agents {

// Times that the clock cannot hold (a stray timestamp in a tool's file) become
// its largest or smallest value instead of wrapping.
std::chrono::system_clock::time_point saturating_time(std::int64_t seconds, std::int64_t nanoseconds);
std::chrono::system_clock::time_point saturating_time_from_millis(std::uint64_t millis_since_epoch);

// The whole milliseconds since the Unix epoch; 0 for earlier times. Entries
// are compared by this key, so times within one millisecond count as equal.
std::uint64_t time_key(std::chrono::system_clock::time_point time);

}  // namespace brovanthe::agents
