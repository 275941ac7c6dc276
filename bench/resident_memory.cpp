/*
 * Takes memory figures from the kernel's status text for a process, each getter passing its own
 * key to status_bytes.
 */
#include "resident_memory.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace brovanthe::bench {

namespace {

// A "{key} {n} kB" line of the process's status, in bytes.
std::size_t status_bytes(long pid, std::string_view wanted) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string key;
  while (status >> key) {
    if (key == wanted) {
      std::size_t kib = 0;
      status >> kib;
      // The kernel's kB is 1024 bytes: 2048 kB gives 2,097,152.
      return kib * 1024;
    }
    // Drops the rest of the line, so that the next word read is a key again.
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace

std::size_t resident_bytes(long pid) { return status_bytes(pid, "VmRSS:"); }

std::size_t own_resident_bytes() { return resident_bytes(::getpid()); }

std::size_t own_peak_resident_bytes() { return status_bytes(::getpid(), "VmHWM:"); }

void reset_own_peak_resident_bytes() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // The stream buffers the "5", so a refused write shows only on the flush.
  if (clear.flush()) return;
  fmt::print(stderr, "cannot reset the peak resident size (/proc/self/clear_refs)\n");
  std::exit(1);
}

}  // namespace brovanthe::bench
