/*
 * Sets four threads to work on one TerminalRegistry, each creating, using and closing its own
 * sessions for three rounds. Rendering and listing run while other threads change the same
 * registry. Failed calls are counted in one atomic, read after all threads are joined, and by then
 * every created session must be gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "terminal_core/terminal_registry.h"

namespace brovanthe {
namespace {

// Several threads create, drive, render, resize and close sessions of one
// registry at once; run under ThreadSanitizer in CI.
TEST(TerminalRegistryConcurrency, ManyThreadsDriveSessionsAtOnce) {
  TerminalRegistry registry("/bin/sh");
  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&registry, &failures, t] {
      for (int round = 0; round < kRounds; ++round) {
        auto created = registry.create_session({});
        if (!created) {
          ++failures;
          continue;
        }
        const SessionId id = created->id;
        if (!registry.write_input(id, "seq 1 200\n")) ++failures;
        for (int i = 0; i < 20; ++i) {
          (void)registry.render_tail(id, 50);
          (void)registry.render_window(id, std::uint64_t{0}, std::uint64_t{10});
          (void)registry.cached_snapshot(id);
          (void)registry.list_sessions();
          // Four resizes a session, at i = 0, 5, 10 and 15; the one at 10 is followed directly by
          // the rename.
          if (i % 5 == 0 && !registry.resize_session(id, 60 + static_cast<std::uint64_t>(t), 20 + i)) ++failures;
          if (i == 10 && !registry.rename_session(id, "t" + std::to_string(t))) ++failures;
        }
        // The session is made active just before it is closed, so closes also hit the active
        // session while other threads set their own.
        registry.set_active_session(id);
        if (!registry.close_session(id)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(registry.list_sessions().empty());
}

}  // namespace
}  // namespace brovanthe
