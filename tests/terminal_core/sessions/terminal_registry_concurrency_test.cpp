/*
 * Sets four threads to work on one SharedWorkspace and its registry, each thread driving only the
 * sessions it created. Reads of the whole list and view run alongside the other threads' creates,
 * resizes and closes. The workers count failed calls in one atomic, and the main thread joins them
 * before it checks that count and that no session or window is left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe {
namespace {

// Several threads create, drive, render, show, resize and close sessions of
// one workspace at once; run under ThreadSanitizer in CI.
TEST(TerminalRegistryConcurrency, ManyThreadsDriveSessionsAtOnce) {
  SharedWorkspace workspace(TerminalRegistry("/bin/sh"));
  TerminalRegistry& registry = workspace.registry();
  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&workspace, &registry, &failures, t] {
      for (int round = 0; round < kRounds; ++round) {
        auto created = workspace.create_and_show({});
        if (!created) {
          ++failures;
          continue;
        }
        const SessionId id = created->id;
        if (!registry.write_input(id, "seq 1 200\n")) ++failures;
        for (int i = 0; i < 20; ++i) {
          (void)registry.shared_snapshot(id, ReplyWindow{std::nullopt, 50});
          (void)registry.shared_snapshot(id, ReplyWindow{0, 10});
          (void)registry.shared_snapshot(id, ReplyWindow{});
          (void)workspace.view();
          (void)registry.list_sessions();
          // Runs at i = 0, 5, 10 and 15, giving 20, 25, 30 and 35 rows; the columns, 60 to 63,
          // depend on the thread.
          if (i % 5 == 0 && !registry.resize_session(id, 60 + static_cast<std::uint64_t>(t), 20 + i))
            ++failures;
          if (i == 10 && !registry.rename_session(id, "t" + std::to_string(t))) ++failures;
        }
        workspace.focus(id);
        if (!workspace.close(id)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(registry.list_sessions().empty());
  EXPECT_TRUE(workspace.view().windows.empty());
}

}  // namespace
}  // namespace brovanthe
