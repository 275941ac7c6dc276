#include "terminal_core/sessions/pty_reader_loop.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/thread_priority.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "test_support/eventually.h"
#include "test_support/shell_prompt.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::eventually;

constexpr std::chrono::seconds kReaderPatience{20};
// Five megabytes through the emulator under ThreadSanitizer on a loaded machine.
constexpr std::chrono::seconds kFloodPatience{180};

std::set<pid_t> thread_ids() {
  std::set<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    ids.insert(static_cast<pid_t>(std::stol(entry.path().filename())));
  }
  return ids;
}

int nice_of(pid_t thread) {
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  return errno == 0 ? nice : 0;
}

// A session's threads (its input writer, its reader and the reader's reading side) keep the usual
// priority while its program only echoes: beside many flooding sessions, whose threads weigh half
// as much, a quiet session's echo must not wait behind them. Once it streams, its reading and
// feeding go to the background, and its input writer stays.
TEST(PtyReaderLoopTest, ASessionGoesToTheBackgroundOnlyOnceItStreams) {
  const int usual = nice_of(::gettid());
  if (usual >= platform::kBackgroundNice) GTEST_SKIP() << "the tests already run in the background";
  TerminalRegistry registry("/bin/sh");
  test_support::TempDir folder;
  CreateSessionOptions options;
  options.cwd = folder.path();
  const std::set<pid_t> before = thread_ids();
  auto created = registry.create_session(options);
  ASSERT_TRUE(created.ok()) << created.error().chain();
  const SessionId id = created->id;
  const auto shows = [&](const std::string& text, std::chrono::seconds patience = kReaderPatience) {
    return eventually(
        [&] {
          auto snapshot = registry.shared_snapshot(id, ReplyWindow{});
          return snapshot && plain_text_of(*snapshot).find(text) != std::string::npos;
        },
        patience);
  };
  ASSERT_TRUE(test_support::shows_prompt(registry, id, kReaderPatience));
  ASSERT_TRUE(registry.write_input(id, "echo re''ady\n").ok());
  ASSERT_TRUE(shows("ready"));
  std::set<pid_t> session_threads;
  std::ranges::set_difference(thread_ids(), before, std::inserter(session_threads, session_threads.end()));
  const auto lowered = [&] {
    return std::ranges::count_if(session_threads, [&](pid_t thread) { return nice_of(thread) > usual; });
  };

  EXPECT_EQ(lowered(), 0) << "a session that only echoes runs in the background";

  ASSERT_TRUE(registry.write_input(id, "yes flood | head -c 5000000; echo do''ne\n").ok());
  EXPECT_TRUE(eventually([&] { return lowered() == 2; }, kReaderPatience))
      << lowered() << " of the session's threads in the background while it streams";
  EXPECT_TRUE(shows("done", kFloodPatience));
  EXPECT_TRUE(registry.close_all_sessions().ok());
}

}  // namespace
}  // namespace brovanthe
