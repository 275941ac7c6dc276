/*
 * Checks which cached snapshots and texts a shared byte budget keeps, and when it frees them. Data
 * goes from a fake render through a session's reply cache into the budget, while a push schedule
 * remembers which snapshot it last sent to a watch. The tests hold only weak pointers while they
 * check, so an expired one proves that the last owner has let go. For that to work, strong
 * references must end first, which is why replies live in inner blocks or loop bodies.
 */
#include "terminal_core/views/view_cache_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/terminal_views.h"
#include "terminal_core/views/push_schedule.h"
#include "terminal_core/views/session_reply_cache.h"
#include "test_support/snapshot_cells.h"

namespace brovanthe {
namespace {

std::string text_form(const TerminalSnapshot& snapshot) { return snapshot.plain_text; }
std::optional<std::string> arrow_form(const TerminalSnapshot& base, const TerminalSnapshot& now) {
  return base.plain_text + "->" + now.plain_text;
}

// A window of `lines` lines of 80 cells, as a large watched window is, naming its session.
std::function<TerminalSnapshot()> window_render(const std::string& name, std::size_t lines, int& renders) {
  // The counter is captured by reference, so it must outlive the returned function; the name and
  // the line count are copied.
  return [name, lines, &renders] {
    ++renders;
    TerminalSnapshot snapshot;
    // The text is set apart from the cells: the name tells snapshots apart, while the lines only
    // give them their weight.
    snapshot.plain_text = name;
    snapshot.lines.assign(lines, line_of_cells(std::vector<SnapshotCell>(80, SnapshotCell{"x"})));
    return snapshot;
  };
}

TEST(ViewCacheBudgetTest, LetsGoOfTheOldestUseBeyondItsLimit) {
  ViewCacheBudget budget(100);
  auto first = std::make_shared<const std::string>("first");
  auto second = std::make_shared<const std::string>("second");
  auto third = std::make_shared<const std::string>("third");
  // The shared pointers are moved into the budget below, so from then on these weak ones tell
  // whether it still owns the texts.
  const std::weak_ptr<const std::string> first_kept = first;
  const std::weak_ptr<const std::string> second_kept = second;
  budget.keep(std::move(first), 40);
  budget.keep(std::move(second), 40);
  // The use puts the first text ahead of the second. Without it, the first would be the oldest and
  // go when the third arrives.
  EXPECT_TRUE(budget.used(first_kept.lock().get())) << "now the newest use";
  // 40 + 40 + 40 is 120, over the limit of 100, so one text has to go and 80 bytes remain.
  budget.keep(std::move(third), 40);
  EXPECT_TRUE(first_kept.lock()) << "used since";
  EXPECT_FALSE(second_kept.lock()) << "the oldest use, let go of and freed";
  EXPECT_EQ(budget.kept_bytes(), 80u);

  auto huge = std::make_shared<const std::string>("huge");
  const std::weak_ptr<const std::string> huge_kept = huge;
  // One byte over the limit of 100: emptying the whole budget would not make room, so what is
  // already kept must stay.
  budget.keep(std::move(huge), 101);
  EXPECT_FALSE(huge_kept.lock()) << "over the limit by itself: never kept";
  EXPECT_TRUE(first_kept.lock()) << "and lets go of nothing for it";
}

// Sessions share the budget: what clients asked of many sessions, and left, stays within it.
TEST(ViewCacheBudgetTest, EverySessionsRepliesShareOneLimit) {
  int renders = 0;
  // The size is measured, not written down, so the limit below follows any change in how snapshots
  // are counted. This probe also raises the render count to 1.
  const std::size_t window_bytes = snapshot_bytes(window_render("probe", 200, renders)());
  // Room for three and a half windows: a fourth never fits, and the half leaves slack for small
  // things counted beside the windows.
  const auto budget = std::make_shared<ViewCacheBudget>(3 * window_bytes + window_bytes / 2);
  std::vector<std::unique_ptr<SessionReplyCache>> sessions;
  std::vector<std::weak_ptr<const TerminalSnapshot>> asked;
  for (int session = 0; session < 10; ++session) {
    sessions.push_back(std::make_unique<SessionReplyCache>(budget));
    const std::string name = "session " + std::to_string(session);
    // The reply is local to one pass of the loop, so its strong reference is gone before the next
    // session asks.
    const auto rendered = sessions.back()->rendered_reply(1, ReplyWindow{0, 200}, &text_form,
                                                          window_render(name, 200, renders));
    asked.push_back(rendered.view);
    EXPECT_EQ(*rendered.bytes, name);
  }
  EXPECT_LE(budget->kept_bytes(), 3 * window_bytes + window_bytes / 2);
  int kept = 0;
  for (const auto& render : asked) kept += render.expired() ? 0 : 1;
  EXPECT_EQ(kept, 3) << "three windows, whichever sessions they are of";
  EXPECT_TRUE(asked.front().expired()) << "the oldest asked, freed";
  EXPECT_FALSE(asked.back().expired()) << "the newest asked";

  // The count already includes the probe and the ten renders of the loop, so the checks below
  // compare against it instead of a fixed number.
  const int before = renders;
  // Sessions 7, 8 and 9 are the ones kept here. Making session 0's window again pushes out 7, the
  // oldest, so 9 is still there for the check after it.
  sessions.front()->reply(1, ReplyWindow{0, 200}, &text_form, window_render("session 0", 200, renders));
  EXPECT_EQ(renders, before + 1) << "a render let go of is made again";
  sessions.back()->reply(1, ReplyWindow{0, 200}, &text_form, window_render("session 9", 200, renders));
  EXPECT_EQ(renders, before + 1) << "a kept one is not";
}

// The changes written between renders and a watch's base count against the same limit: once
// other sessions' windows take it, a client that watched and left holds nothing of them.
TEST(ViewCacheBudgetTest, ChangesAndBasesAreLetGoOfWithTheRest) {
  int renders = 0;
  const std::size_t window_bytes = snapshot_bytes(window_render("probe", 100, renders)());
  // Two windows and a little text fit; a third window does not.
  const auto budget = std::make_shared<ViewCacheBudget>(2 * window_bytes + 1024);
  SessionReplyCache session(budget);
  PushSchedule schedule;
  const PushKey key{"client", random_session_id()};
  std::weak_ptr<const TerminalSnapshot> base_kept;
  std::weak_ptr<const std::string> changes;
  {
    const auto base =
        session.rendered_reply(1, ReplyWindow{0, 100}, &text_form, window_render("a", 100, renders));
    const auto now =
        session.rendered_reply(2, ReplyWindow{0, 100}, &text_form, window_render("b", 100, renders));
    // A view is sent in this order: the watch is registered, taken as ready, and then a form is
    // chosen for it. Nothing was sent to this watch before, so the view goes whole and becomes its
    // base.
    schedule.watch(key, ReplyWindow{0, 100}, {}, PushSchedule::Clock::now());
    schedule.take_ready(PushSchedule::Clock::now());
    ASSERT_EQ(schedule.choose(key, base.view, RenderedPush{base.bytes->size(), std::nullopt},
                              PushSchedule::Clock::now()),
              PushForm::whole);
    base_kept = base.view;
    // Only a weak pointer is stored, so finding the text alive on the next line shows that it is
    // kept elsewhere, not by this test.
    changes = session.changes_reply(base.view, now.view, &arrow_form);
    ASSERT_FALSE(changes.expired());
    EXPECT_EQ(*changes.lock(), "a->b");
  }
  EXPECT_EQ(schedule.sent(key), base_kept.lock()) << "kept by the budget alone";
  // The comparison above would also pass if both sides were null, so the base is checked to be
  // there.
  ASSERT_TRUE(schedule.sent(key));

  SessionReplyCache other(budget);
  // The windows start at 0, 5 and 9, so no request can be answered by an earlier render. Three
  // full windows go into a budget for two, which pushes out everything the first session left.
  other.reply(1, ReplyWindow{0, 100}, &text_form, window_render("c", 100, renders));
  other.reply(1, ReplyWindow{5, 100}, &text_form, window_render("d", 100, renders));
  other.reply(1, ReplyWindow{9, 100}, &text_form, window_render("e", 100, renders));
  EXPECT_FALSE(schedule.sent(key)) << "the base let go of: the watch's next view goes whole";
  EXPECT_TRUE(base_kept.expired());
  EXPECT_TRUE(changes.expired());
  EXPECT_LE(budget->kept_bytes(), 2 * window_bytes + 1024);
}

// Once a client leaves, what no remaining watch holds as its base is let go of at once; a base
// stays while its watch holds it, moves with the next view sent, and goes with the watch.
TEST(ViewCacheBudgetTest, LetsGoOfWhatNoWatchHoldsAsItsBase) {
  int renders = 0;
  const auto budget = std::make_shared<ViewCacheBudget>();
  SessionReplyCache session(budget);
  // This schedule is given the budget as well, so that a sweep can tell a watch's base from a
  // render nobody watches.
  PushSchedule schedule(std::nullopt, budget);
  const PushKey key{"client", random_session_id()};
  // Goes through the whole sending order for one view, after which that view is the watch's base.
  const auto send = [&](const RenderedReply& rendered) {
    schedule.watch(key, ReplyWindow{0, 100}, {}, PushSchedule::Clock::now());
    schedule.take_ready(PushSchedule::Clock::now());
    return schedule.choose(key, rendered.view, RenderedPush{rendered.bytes->size(), std::nullopt},
                           PushSchedule::Clock::now());
  };
  std::weak_ptr<const TerminalSnapshot> base;
  std::weak_ptr<const TerminalSnapshot> asked_once;
  std::weak_ptr<const std::string> changes;
  std::size_t base_bytes = 0;
  {
    const auto first =
        session.rendered_reply(1, ReplyWindow{0, 100}, &text_form, window_render("a", 100, renders));
    // Only this view is sent. The next one is rendered but never passed to the schedule, so no
    // watch has it as its base.
    ASSERT_EQ(send(first), PushForm::whole);
    const auto other =
        session.rendered_reply(1, ReplyWindow{7, 100}, &text_form, window_render("b", 100, renders));
    changes = session.changes_reply(first.view, other.view, &arrow_form);
    base = first.view;
    asked_once = other.view;
    // The size is taken while the snapshot is still held here; later it is the exact total
    // expected after the sweep.
    base_bytes = snapshot_bytes(*first.view);
  }
  EXPECT_FALSE(asked_once.expired()) << "kept for whoever asks next";

  EXPECT_GT(budget->let_go_of_unheld(), 0u);
  EXPECT_TRUE(asked_once.expired());
  EXPECT_TRUE(changes.expired());
  EXPECT_EQ(schedule.sent(key), base.lock()) << "the watch's base stays";
  // The total is down to the base snapshot alone: neither the other render nor the changes text is
  // counted any more.
  EXPECT_EQ(budget->kept_bytes(), base_bytes);

  {
    const auto next =
        session.rendered_reply(2, ReplyWindow{0, 100}, &text_form, window_render("c", 100, renders));
    ASSERT_EQ(send(next), PushForm::whole);
  }
  budget->let_go_of_unheld();
  EXPECT_TRUE(base.expired()) << "the base before, held by nothing";
  ASSERT_TRUE(schedule.sent(key));

  // The schedule must give up its base before the sweep; the other way round, the sweep would find
  // it still held and leave it.
  schedule.unwatch_all();
  budget->let_go_of_unheld();
  EXPECT_EQ(budget->kept_bytes(), 0u) << "nothing held once the client has gone";
}

}  // namespace
}  // namespace brovanthe
