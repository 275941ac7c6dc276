#include "platform/free_memory.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

namespace brovanthe::platform {
namespace {

// The gateway's threads return memory as their connections end, the first times at once.
TEST(FreeMemoryTest, ManyThreadsReturnFreeMemoryAtOnceFromTheStart) {
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int round = 0; round < 100; ++round) return_free_memory();
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace brovanthe::platform
