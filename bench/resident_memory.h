#pragma once

#include <cstddef>

namespace brovanthe::bench {

// The resident set of a process in bytes (VmRSS), 0 when it cannot be read.
std::size_t resident_bytes(long pid);
std::size_t own_resident_bytes();
// The highest resident set since the start or since the peak was last reset (VmHWM).
std::size_t own_peak_resident_bytes();
// Resets the peak to the resident set of now (the kernel does on "5" to clear_refs); ends the
// process with a message when it cannot.
void reset_own_peak_resident_bytes();

}  // namespace brovanthe::bench
