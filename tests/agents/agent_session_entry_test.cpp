/*
 * Checks how merge_agent_sessions reduces a list to one entry per target and id, and how the time
 * helpers convert numbers to time points and back at their limits.
 */
#include "agents/agent_session_entry.h"

#include <gtest/gtest.h>

#include "agents/session_time.h"

namespace brovanthe::agents {
namespace {

using std::chrono::system_clock;

AgentSessionEntry entry(TerminalTarget target, std::string id, std::string cwd, std::uint64_t millis) {
  return {target, std::move(id), std::move(cwd), saturating_time_from_millis(millis)};
}

// Codex "a" comes at 1000, 2000 and 500 and only the one at 2000 stays; Claude's "a" survives
// because the target is part of the key.
TEST(MergeAgentSessionsTest, KeepsTheNewestOfEachIdNewestFirst) {
  auto merged = merge_agent_sessions({
      entry(TerminalTarget::Codex, "a", "/old", 1000),
      entry(TerminalTarget::Codex, "b", "/b", 1500),
      entry(TerminalTarget::Codex, "a", "/new", 2000),
      entry(TerminalTarget::Codex, "a", "/older", 500),
      entry(TerminalTarget::Claude, "a", "/claude", 100),
  });
  EXPECT_EQ(merged, (std::vector<AgentSessionEntry>{
                        entry(TerminalTarget::Codex, "a", "/new", 2000),
                        entry(TerminalTarget::Codex, "b", "/b", 1500),
                        entry(TerminalTarget::Claude, "a", "/claude", 100),
                    }));
}

TEST(MergeAgentSessionsTest, AmongEqualTimesTheFirstMetWins) {
  auto first = entry(TerminalTarget::Codex, "a", "/first", 1000);
  // Within the same millisecond counts as equal.
  AgentSessionEntry second{TerminalTarget::Codex, "a", "/second",
                           first.mtime + std::chrono::microseconds(300)};
  // As raw time points the second would win by 300 microseconds; in whole milliseconds both are
  // 1000, so input order decides.
  EXPECT_EQ(merge_agent_sessions({first, second}), std::vector<AgentSessionEntry>{first});
}

// The arguments of saturating_time are seconds and nanoseconds: 1 s and 999,999,999 ns make
// 1999.999999 ms, cut to 1999. The key is unsigned, so times before the epoch become 0.
TEST(SessionTimeTest, SaturatesInsteadOfWrapping) {
  EXPECT_EQ(saturating_time_from_millis(UINT64_MAX), system_clock::time_point::max());
  EXPECT_EQ(saturating_time(INT64_MAX, 0), system_clock::time_point::max());
  EXPECT_EQ(saturating_time(INT64_MIN, 0), system_clock::time_point::min());
  EXPECT_EQ(time_key(saturating_time_from_millis(1234)), 1234u);
  EXPECT_EQ(time_key(saturating_time(-5, 0)), 0u) << "before the epoch";
  EXPECT_EQ(time_key(saturating_time(1, 999'999'999)), 1999u) << "fractions dropped";
}

}  // namespace
}  // namespace brovanthe::agents
