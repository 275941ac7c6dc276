/*
 * Checks how WorkspaceOrder keeps the order of windows and the active id while sessions are added,
 * activated and removed. The order is combined with session details only in view(), which is
 * handed the sessions to show. Most checks therefore turn a view into a short string such as "a* b
 * c" and compare that.
 */
#include "terminal_core/sessions/workspace_order.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/session_id.h"

namespace brovanthe {
namespace {

SessionInfo session(std::string title) {
  SessionInfo info;
  info.id = random_session_id();
  info.title = std::move(title);
  info.cwd = "/work";
  info.command = "bash";
  info.connected = true;
  return info;
}

// The titles of the windows in order, the focused one marked with '*'.
std::string describe(const WorkspaceSnapshot& snapshot) {
  std::string text;
  for (const auto& window : snapshot.windows) {
    if (!text.empty()) text += ' ';
    text += window.title;
    if (window.focused) text += '*';
  }
  return text;
}

class WorkspaceOrderTest : public ::testing::Test {
 protected:
  SessionInfo a = session("a"), b = session("b"), c = session("c");
  std::vector<SessionInfo> all{a, b, c};
  WorkspaceOrder order;

  // Each add activates what it adds, so the tests start from "a b c*".
  void add_all() {
    for (const auto& info : all) order.add_and_activate(info);
  }
};

TEST_F(WorkspaceOrderTest, AddingAnExistingIdActivatesItWithoutMovingIt) {
  add_all();
  order.add_and_activate(a);
  auto view = order.view(all);
  EXPECT_EQ(describe(view), "a* b c");
  EXPECT_EQ(view.active_session_id, a.id);
  EXPECT_EQ(view.windows[0].cwd, "/work");
  EXPECT_EQ(view.windows[0].command, "bash");
  EXPECT_TRUE(view.windows[0].connected);
}

TEST_F(WorkspaceOrderTest, ActivatingAnUnknownIdChangesNothing) {
  add_all();
  order.activate(random_session_id());
  EXPECT_EQ(describe(order.view(all)), "a b c*");
  order.activate(b.id);
  EXPECT_EQ(describe(order.view(all)), "a b* c");
}

TEST_F(WorkspaceOrderTest, RemovingRepairsTheActiveId) {
  add_all();
  order.remove(random_session_id());
  EXPECT_EQ(describe(order.view(all)), "a b c*");
  order.remove(c.id);
  EXPECT_EQ(describe(order.view(all)), "a* b");
  order.activate(b.id);
  // Here the removed session is not the active one, so b stays active; removing the active c above
  // moved the focus to a, the first one left.
  order.remove(a.id);
  EXPECT_EQ(describe(order.view(all)), "b*");
  order.remove(b.id);
  auto view = order.view(all);
  EXPECT_TRUE(view.windows.empty());
  EXPECT_FALSE(view.active_session_id.has_value());
}

TEST_F(WorkspaceOrderTest, RetainLiveDropsClosedSessions) {
  add_all();
  order.retain_live({a, b});
  EXPECT_EQ(describe(order.view(all)), "a* b");
  order.retain_live({});
  EXPECT_EQ(order.view(all), WorkspaceSnapshot{});
}

TEST_F(WorkspaceOrderTest, ViewSkipsIdsWithoutSessionsKeepingTheOrder) {
  add_all();
  order.activate(b.id);
  // The sessions are passed as c, a but come out as a, c, the workspace's own order. The active b
  // has no session here, so no window is marked, yet its id is still reported.
  auto view = order.view({c, a});
  EXPECT_EQ(describe(view), "a c");
  EXPECT_EQ(view.active_session_id, b.id);
}

}  // namespace
}  // namespace brovanthe
