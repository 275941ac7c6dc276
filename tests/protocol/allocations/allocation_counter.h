#pragma once

#include <cstddef>

namespace brovanthe {

// What this thread has taken through operator new. The test program that links
// allocation_counter.cpp has its global operator new replaced to keep the count.
struct Allocations {
  std::size_t count = 0;
  std::size_t bytes = 0;
};

Allocations allocations_so_far();

template <typename Work>
Allocations allocations_during(Work&& work) {
  const Allocations before = allocations_so_far();
  work();
  const Allocations after = allocations_so_far();
  return {after.count - before.count, after.bytes - before.bytes};
}

}  // namespace brovanthe
