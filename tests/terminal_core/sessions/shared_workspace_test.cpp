#include "terminal_core/sessions/shared_workspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "protocol/session_id.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

class SharedWorkspaceTest : public ::testing::Test {
 protected:
  ~SharedWorkspaceTest() override { (void)workspace.registry().close_all_sessions(); }

  SessionInfo show_shell() {
    CreateSessionOptions options;
    options.cwd = folder.path();
    auto created = workspace.create_and_show(options);
    EXPECT_TRUE(created.ok()) << (created ? "" : created.error().chain());
    return created.ok() ? *created : SessionInfo{};
  }

  test_support::TempDir folder;
  SharedWorkspace workspace{TerminalRegistry("/bin/sh")};
};

TEST_F(SharedWorkspaceTest, ClosingRepairsTheActiveSession) {
  const auto first = show_shell();
  const auto second = show_shell();
  const auto third = show_shell();
  ASSERT_EQ(workspace.view().active_session_id, third.id);

  workspace.focus(first.id);
  ASSERT_TRUE(workspace.close(second.id).ok());
  EXPECT_EQ(workspace.view().active_session_id, first.id);

  ASSERT_TRUE(workspace.close(first.id).ok());
  EXPECT_EQ(workspace.view().active_session_id, third.id);
  ASSERT_TRUE(workspace.close(third.id).ok());
  EXPECT_EQ(workspace.view().active_session_id, std::nullopt);

  // Only a shown window can be focused.
  workspace.focus(random_session_id());
  EXPECT_EQ(workspace.view().active_session_id, std::nullopt);
}

// A close that fails once the registry has let the session go still drops its
// window: a ghost left in the row could be focused and steal the active place.
TEST_F(SharedWorkspaceTest, AFailedCloseStillDropsTheWindow) {
  const auto first = show_shell();
  const auto second = show_shell();
  const auto third = show_shell();
  ASSERT_TRUE(workspace.registry().close_session(second.id).ok());

  EXPECT_FALSE(workspace.close(second.id).ok());
  workspace.focus(second.id);
  const auto view = workspace.view();
  EXPECT_EQ(view.active_session_id, third.id);
  ASSERT_EQ(view.windows.size(), 2u);
  EXPECT_EQ(view.windows[0].session_id, first.id);
  EXPECT_EQ(view.windows[1].session_id, third.id);
}

// Clients read the workspace while another creates sessions and shows them:
// a reader that listed the sessions just before a creation must not drop the
// new one as gone.
TEST_F(SharedWorkspaceTest, SessionsShownWhileOthersReadAreNeverDropped) {
  constexpr int kSessions = 12;
  std::atomic<bool> creating = true;
  std::thread reader([&] {
    while (creating) workspace.view();
  });
  for (int i = 0; i < kSessions; ++i) show_shell();
  creating = false;
  reader.join();
  EXPECT_EQ(workspace.view().windows.size(), std::size_t{kSessions});
}

}  // namespace
}  // namespace brovanthe
