/*
 * Checks that the registry refuses sessions past its limit, first one call after another and then
 * with twice as many threads as places. Both tests tell a refusal by its exact message, so another
 * failure to start is not taken for one. Each ends by closing all sessions that are left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "terminal_core/sessions/terminal_registry.h"

namespace brovanthe {
namespace {

// 256 sessions take about 20 s to start under the sanitizers: these tests set a small limit.
constexpr std::size_t kLimit = 8;

CreateSessionOptions options_in(const std::filesystem::path& cwd) {
  CreateSessionOptions options;
  options.cwd = cwd;
  return options;
}

TEST(TerminalRegistryLimit, RefusesSessionsPastTheLimitUntilOneCloses) {
  TerminalRegistry registry("/bin/sh", kLimit);
  std::vector<SessionId> ids;
  for (std::size_t i = 0; i < kLimit; ++i) {
    auto created = registry.create_session(options_in("/"));
    ASSERT_TRUE(created.ok()) << "session " << i << ": " << created.error().chain();
    ids.push_back(created->id);
  }

  // Refused before anything else is looked at, even a folder that does not exist.
  for (const auto& folder : {std::filesystem::path("/"), std::filesystem::path("/no/such/folder")}) {
    auto refused = registry.create_session(options_in(folder));
    ASSERT_FALSE(refused.ok()) << folder;
    EXPECT_EQ(refused.error().message(), "too many sessions (8)") << folder;
  }
  EXPECT_EQ(registry.list_sessions().size(), kLimit);

  // One close frees exactly one place, so the next create must succeed although the refused
  // attempts came before it.
  ASSERT_TRUE(registry.close_session(ids.front()).ok());
  auto again = registry.create_session(options_in("/"));
  EXPECT_TRUE(again.ok()) << again.error().chain();
  EXPECT_TRUE(registry.close_all_sessions().ok());
}

TEST(TerminalRegistryLimit, SessionsStartedAtOnceCannotPassTheLimitTogether) {
  TerminalRegistry registry("/bin/sh", kLimit);
  std::atomic<bool> go{false};
  std::atomic<std::size_t> created{0};
  std::atomic<std::size_t> refused{0};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 2 * kLimit; ++i) {
    // Every thread spins until go is set, so the creates overlap instead of being spread out by
    // thread start-up.
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      auto session = registry.create_session(options_in("/"));
      if (session) ++created;
      // A create that fails for another reason raises neither counter, so the checks for 8 and 8
      // out of 16 threads also catch that.
      if (!session && session.error().message() == "too many sessions (8)") ++refused;
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(created.load(), kLimit);
  EXPECT_EQ(refused.load(), kLimit);
  EXPECT_TRUE(registry.close_all_sessions().ok());
}

}  // namespace
}  // namespace brovanthe
