#include "terminal_core/current_workspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

// Clients read the workspace while another creates sessions and adds them to
// the order: a reader that listed the sessions just before a creation must
// not drop the new one as gone.
TEST(CurrentWorkspaceTest, SessionsAddedWhileOthersReadAreNeverDropped) {
  TerminalRegistry registry("/bin/sh");
  SharedWorkspace workspace;
  test_support::TempDir folder;
  constexpr int kSessions = 12;
  std::atomic<bool> creating = true;
  std::thread reader([&] {
    while (creating) current_workspace(registry, workspace);
  });
  for (int i = 0; i < kSessions; ++i) {
    CreateSessionOptions options;
    options.cwd = folder.path();
    auto created = registry.create_session(options);
    if (!created) {
      ADD_FAILURE() << created.error().chain();
      break;
    }
    std::unique_lock lock(workspace.lock);
    workspace.order.add_and_activate(*created);
  }
  creating = false;
  reader.join();
  EXPECT_EQ(current_workspace(registry, workspace).windows.size(), std::size_t{kSessions});
  EXPECT_TRUE(registry.close_all_sessions().ok());
}

}  // namespace
}  // namespace brovanthe
