#include "platform/descriptor_limit.h"

#include <sys/resource.h>

#include <atomic>

namespace brovanthe::platform {
namespace {

// Written once before any child is forked; read in forked children, where
// only plain loads are safe.
std::atomic<bool> limit_raised{false};
rlimit original_limit{};

}  // namespace

void raise_descriptor_limit() {
  rlimit limit{};
  if (limit_raised.load() || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur >= limit.rlim_max) return;
  const rlimit raised{limit.rlim_max, limit.rlim_max};
  if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) return;
  original_limit = limit;
  limit_raised.store(true);
}

std::size_t descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  return limit.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(-1)
                                         : static_cast<std::size_t>(limit.rlim_cur);
}

void restore_child_descriptor_limit() {
  if (limit_raised.load()) ::setrlimit(RLIMIT_NOFILE, &original_limit);
}

}  // namespace brovanthe::platform
