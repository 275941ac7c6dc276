/*
 * Plays scripted events against a PushSchedule in simulated time and checks what is pushed, when
 * and in which form. Player turns each event into a call on the schedule, then asks it what may go
 * and records each Push with the state it shows and its size. The pacing tests judge that record,
 * while the last two tests call the schedule directly. No real clock is read, so the expected
 * times can be exact to the millisecond.
 */
#include "terminal_core/views/push_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using Clock = PushSchedule::Clock;
using Ms = std::chrono::milliseconds;

const SessionId kSession = *SessionId::parse("6f1c1d2e-0000-4000-8000-000000000001");
const SessionId kOther = *SessionId::parse("6f1c1d2e-0000-4000-8000-000000000002");
constexpr std::size_t kWholeBytes = 8000;
// A flood's changes are nearly the whole screen; a typed key's echo is a line.
constexpr std::size_t kFloodBytes = 7900;
// One hundredth of a whole view, so a changed line adds only 0.01 to whole_views().
constexpr std::size_t kLineBytes = 80;

// The defaults let a script name only a time and a kind when one client watches one session.
struct Event {
  enum Kind { watch, flood, line, type, hear, resend };
  Ms at;
  Kind kind;
  std::string client = "page";
  SessionId session = kSession;
};

struct Push {
  Ms at;
  std::string client;
  SessionId session;
  PushForm form;
  // The number of the session's state that went: how many changes it shows.
  int state;
  std::size_t bytes;
};

// Every change from `from` to `to` every `every`, of `kind`.
std::vector<Event> repeated(Event::Kind kind, Ms from, Ms to, Ms every, const std::string& client = "page") {
  // The end is exclusive: 500 ms to 10500 ms every 5 ms gives 2000 events, the last at 10495 ms.
  std::vector<Event> events;
  for (Ms at = from; at < to; at += every) events.push_back({at, kind, client});
  return events;
}

std::vector<Event> joined(std::vector<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  // The sort must be stable so that events at the same millisecond keep the order of the parts: in
  // typed_in_flood the flood's change at 3000 ms is applied before the typing at 3000 ms.
  std::stable_sort(all.begin(), all.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  return all;
}

// Plays `events` on a clock of its own, a millisecond at a time, as a pusher
// does: it looks for ready views only once next_at() says one may go, renders
// the session as it is then, and sends what the schedule chooses.
class Player {
 public:
  explicit Player(std::optional<Clock::duration> silence = std::nullopt) : schedule_(silence) {}

  // As a pusher that sends at most one view a turn, a turn every `every`,
  // and leaves the rest due.
  Player& one_a_turn(Ms every) {
    turn_ = every;
    return *this;
  }

  // Expects events sorted by time, since one that lies behind the clock would never match and
  // would block all after it. Events later than end are not applied. Time restarts at zero on each
  // call while the schedule keeps its state, so a Player is meant for one call.
  std::vector<Push> play(const std::vector<Event>& events, Ms end) {
    auto next = events.begin();
    for (Ms now{0}; now <= end; ++now) {
      // Events of this millisecond are applied before the schedule is asked, so a change can be
      // pushed at the very time it happens.
      for (; next != events.end() && next->at == now; ++next) apply(*next, at(now));
      if (turn_ && now % *turn_ != Ms{0}) continue;
      const auto ready = schedule_.next_at(at(now));
      if (!ready || *ready > at(now)) continue;
      bool pushed = false;
      for (const PushKey& key : schedule_.take_ready(at(now))) {
        // take_ready() hands over every ready key, so those not sent this turn must be given back
        // or their views would be lost. A key for which nothing was sent does not use up the turn.
        if (turn_ && pushed) {
          schedule_.due_again(key);
        } else {
          pushed = push(key, now);
        }
      }
    }
    return pushes_;
  }

  PushSchedule& schedule() { return schedule_; }

 private:
  // steps has one entry for each change, so its size equals state, and steps[n] is the cost of
  // going from state n to n + 1.
  struct Session {
    int state = 0;
    std::shared_ptr<const TerminalSnapshot> view = std::make_shared<TerminalSnapshot>();
    // The changes' bytes from each state to the next.
    std::vector<std::size_t> steps;
  };

  static Clock::time_point at(Ms ms) { return Clock::time_point{} + 1h + ms; }

  void apply(const Event& event, Clock::time_point when) {
    Session& session = sessions_[event.session];
    switch (event.kind) {
      case Event::watch:
        schedule_.watch({event.client, event.session}, ReplyWindow{}, {}, when);
        return;
      case Event::flood:
      case Event::line:
        session.steps.push_back(event.kind == Event::flood ? kFloodBytes : kLineBytes);
        ++session.state;
        // A new object for each change, because push() compares pointers to tell whether the
        // client already has the current view.
        session.view = std::make_shared<TerminalSnapshot>();
        schedule_.changed(event.session, when);
        return;
      case Event::type:
        schedule_.typed(event.session);
        return;
      case Event::hear:
        schedule_.heard_from(event.client, when);
        return;
      case Event::resend:
        schedule_.resend_whole();
        return;
    }
  }

  bool push(const PushKey& key, Ms now) {
    const Session& session = sessions_[key.session];
    auto& sent_state = sent_states_[key];
    // The size of the changes stays empty when the schedule holds no base for this key, as changes
    // can only be applied to a view the client has.
    RenderedPush sizes{kWholeBytes, std::nullopt, schedule_.sent(key) == session.view};
    if (schedule_.sent(key)) {
      std::size_t changes = 0;
      // Adds up what the client missed: last sent state 3 and current state 5 give steps[3] +
      // steps[4]. Two flood steps make 15800 bytes, which the cap below cuts to the 8000 of a
      // whole view.
      for (int step = sent_state; step < session.state; ++step) changes += session.steps[step];
      sizes.changes_bytes = std::min(changes, kWholeBytes);
    }
    const PushForm form = schedule_.choose(key, session.view, sizes, at(now));
    // Leaves sent_state as it was, so the next push still counts its changes from the view that
    // really went.
    if (form == PushForm::nothing) return false;
    // The session drops its own pointer at the next change, so this copy is what keeps the pushed
    // view alive on the player's side.
    kept_.push_back(session.view);
    sent_state = session.state;
    const std::size_t bytes = form == PushForm::whole ? kWholeBytes : *sizes.changes_bytes;
    pushes_.push_back({now, key.client, key.session, form, session.state, bytes});
    return true;
  }

  // Empty means that each millisecond is a turn and every ready view may go in it.
  std::optional<Ms> turn_;
  PushSchedule schedule_;
  std::map<SessionId, Session> sessions_;
  // Read only while the schedule has a base for the key, so a number left from a base that was let
  // go does no harm.
  std::map<PushKey, int> sent_states_;
  // What the caches' budget keeps in the program: the views pushed, each a watch's base.
  std::vector<std::shared_ptr<const TerminalSnapshot>> kept_;
  std::vector<Push> pushes_;
};

std::vector<Push> of(const std::vector<Push>& pushes, const std::string& client) {
  std::vector<Push> kept;
  std::copy_if(pushes.begin(), pushes.end(), std::back_inserter(kept),
               [&](const Push& push) { return push.client == client; });
  return kept;
}

// The first push at or after `from` that shows state `state` or a later one.
std::optional<Push> first_showing(const std::vector<Push>& pushes, int state, Ms from = Ms{0}) {
  // Later states count too, because changes are merged: a state that was replaced before its push
  // never goes by itself.
  for (const Push& push : pushes) {
    if (push.at >= from && push.state >= state) return push;
  }
  return std::nullopt;
}

// The pushes of nearly a whole view's bytes.
double whole_views(const std::vector<Push>& pushes) {
  double whole = 0;
  for (const Push& push : pushes) whole += static_cast<double>(push.bytes) / kWholeBytes;
  return whole;
}

struct Case {
  const char* name;
  std::vector<Event> events;
  Ms end;
  std::function<void(const std::vector<Push>&)> check;
};

// Counts the kinds for which apply() raises the state, so the result is the number of the last
// state a script reaches in its single session.
int states(const std::vector<Event>& events) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [](const Event& event) {
    return event.kind == Event::flood || event.kind == Event::line;
  }));
}

TEST(PushScheduleTest, FloodsAnswersAndTypingArePacedAsTheyShouldBe) {
  const auto ten_second_flood = joined({{{0ms, Event::watch}}, repeated(Event::flood, 500ms, 10500ms, 5ms)});
  const int flood_end = states(ten_second_flood);
  const auto short_flood = joined({{{0ms, Event::watch}}, repeated(Event::flood, 100ms, 1600ms, 7ms)});
  const int short_end = states(short_flood);
  const auto rewatched_flood = joined({{{0ms, Event::watch}},
                                       repeated(Event::flood, 100ms, 5100ms, 5ms),
                                       repeated(Event::watch, 150ms, 5100ms, 100ms)});
  const auto typed_in_flood = joined({{{0ms, Event::watch}},
                                      repeated(Event::flood, 100ms, 5100ms, 5ms),
                                      {{3000ms, Event::type}, {3001ms, Event::line}}});
  const Case cases[] = {
      {"a watch is answered whole at once",
       {{0ms, Event::watch}},
       1s,
       [](const std::vector<Push>& pushes) {
         ASSERT_EQ(pushes.size(), 1u);
         EXPECT_EQ(pushes[0].at, 0ms);
         EXPECT_EQ(pushes[0].form, PushForm::whole);
       }},
      {"a flood goes at most every 33 ms, about one whole view a second, and its last state at once",
       ten_second_flood, 12s,
       [&](const std::vector<Push>& pushes) {
         for (std::size_t i = 1; i < pushes.size(); ++i)
           EXPECT_GE(pushes[i].at - pushes[i - 1].at, PushSchedule::kPushInterval) << "push " << i;
         // The allowance is the watch's answer, a full burst, ten seconds of refill and one view
         // to spare. The 2000 changes sent one by one would come to 1975 whole views.
         EXPECT_LE(whole_views(pushes), 1 + PushBudget::kBurst + 10 * PushBudget::kWholeViewsPerSecond + 1);
         const auto last = first_showing(pushes, flood_end);
         ASSERT_TRUE(last) << "the flood's end never went";
         EXPECT_LE(last->at, 10500ms + 250ms);
       }},
      {"a short flood's last state goes within 250 ms of its end", short_flood, 3s,
       [&](const std::vector<Push>& pushes) {
         const auto last = first_showing(pushes, short_end);
         ASSERT_TRUE(last);
         EXPECT_LE(last->at, 1600ms + 250ms);
       }},
      {"a watch asked again for what the client has is answered with no changes",
       {{0ms, Event::watch}, {500ms, Event::watch}},
       1s,
       [](const std::vector<Push>& pushes) {
         // Nothing changed between the two watches, so the steps add up to 0 bytes, yet the second
         // watch must still get its answer.
         ASSERT_EQ(pushes.size(), 2u);
         EXPECT_EQ(pushes[1].at, 500ms);
         EXPECT_EQ(pushes[1].form, PushForm::changes);
       }},
      {"answers to a page that watches again and again are weighed like pushes", rewatched_flood, 6s,
       [](const std::vector<Push>& pushes) {
         // The script watches 50 more times during the flood; answers outside the budget could add
         // nearly 50 whole views and break this bound.
         EXPECT_LE(whole_views(pushes), 1 + PushBudget::kBurst + 5 * PushBudget::kWholeViewsPerSecond + 1);
       }},
      {"a line typed into a flooding session goes at once though the budget is spent", typed_in_flood, 6s,
       [&](const std::vector<Push>& pushes) {
         // The flood makes 581 changes from 100 ms to 3000 ms, so the line typed at 3001 ms is
         // state 582. The next flood change comes at 3005 ms, so a push at 3001 ms can only be the
         // echo.
         const int typed_state = states(joined({repeated(Event::flood, 100ms, 3001ms, 5ms)})) + 1;
         const auto echo = first_showing(pushes, typed_state);
         ASSERT_TRUE(echo);
         EXPECT_EQ(echo->at, 3001ms);
       }},
      {"a changed line after a quiet spell goes at once",
       {{0ms, Event::watch}, {2000ms, Event::line}},
       3s,
       [](const std::vector<Push>& pushes) {
         ASSERT_EQ(pushes.size(), 2u);
         EXPECT_EQ(pushes[1].at, 2000ms);
         EXPECT_EQ(pushes[1].form, PushForm::changes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(Player().play(c.events, c.end));
  }
}

// A silent client may have gone for good: it keeps no base for changes, and the view goes whole.
TEST(PushScheduleTest, AClientLongSilentIsPushedNothingUntilItIsHeardAgain) {
  const std::vector<Event> events{{0ms, Event::watch, "phone-1"},
                                  {0ms, Event::watch, "phone-2"},
                                  {9000ms, Event::hear, "phone-2"},
                                  {12000ms, Event::line},
                                  {15000ms, Event::hear, "phone-1"}};
  // Stops at 13 s, after the line at 12 s but before phone-1 speaks at 15 s, to look at the bases
  // in between. By then phone-1 has been silent for longer than 10 s, and phone-2, heard at 9 s,
  // has not.
  Player until_silent(10s);
  (void)until_silent.play(events, 13s);
  EXPECT_FALSE(until_silent.schedule().sent({"phone-1", kSession})) << "the silent phone's base is let go";
  EXPECT_TRUE(until_silent.schedule().sent({"phone-2", kSession}));

  // A fresh player runs the same script from the start, this time past the moment phone-1 is heard
  // again.
  const auto pushes = Player(10s).play(events, 16s);
  const auto silent = of(pushes, "phone-1");
  const auto heard = of(pushes, "phone-2");
  ASSERT_EQ(silent.size(), 2u);
  EXPECT_EQ(silent[1].at, 15000ms) << "the newest view goes once the phone speaks";
  EXPECT_EQ(silent[1].form, PushForm::whole);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].at, 12000ms);
  EXPECT_EQ(heard[1].form, PushForm::changes);
}

// Turns slower than the push interval find every client ready again: each
// turn begins after the client pushed last. What may have been lost goes whole.
TEST(PushScheduleTest, OneViewATurnReachesEveryClientInItsTurn) {
  const std::vector<std::string> phones{"phone-a", "phone-b", "phone-c"};
  std::vector<Event> watches;
  for (const auto& phone : phones) watches.push_back({0ms, Event::watch, phone});
  // With 50 ms turns and a 33 ms push interval, a client served in one turn is ready again by the
  // next, so a fixed order of clients would serve the first one every time.
  const auto pushes = Player().one_a_turn(50ms).play(
      joined({watches, repeated(Event::line, 100ms, 3100ms, 5ms), {{2000ms, Event::resend}}}), 4s);
  for (const auto& phone : phones) {
    SCOPED_TRACE(phone);
    const auto own = of(pushes, phone);
    // About a third of the turns each.
    EXPECT_GE(own.size() * 4, pushes.size()) << own.size() << " of " << pushes.size();
    // The resend is applied at 2000 ms before that millisecond's turn, so each phone's first push
    // from then on must be whole.
    const auto after =
        std::find_if(own.begin(), own.end(), [](const Push& push) { return push.at >= 2000ms; });
    ASSERT_NE(after, own.end());
    EXPECT_EQ(after->form, PushForm::whole) << "at " << after->at.count() << " ms";
  }
}

// A client that takes nothing holds one due view per watch, however much changes.
TEST(PushScheduleTest, WhatIsDueToAClientThatTakesNothingIsOneViewPerWatch) {
  PushSchedule schedule;
  const auto start = Clock::time_point{} + 1h;
  schedule.watch({"page", kSession}, ReplyWindow{}, {}, start);
  schedule.watch({"page", kOther}, ReplyWindow{}, {}, start);
  for (int change = 0; change < 10000; ++change) {
    schedule.changed(change % 2 == 0 ? kSession : kOther, start + Ms(change));
  }
  // Each session changed 5000 times, yet its key comes out once, and taking the keys leaves
  // nothing due.
  EXPECT_EQ(schedule.take_ready(start + 20s), (std::vector<PushKey>{{"page", kSession}, {"page", kOther}}));
  EXPECT_FALSE(schedule.next_at(start + 20s));
}

// What the user types into goes before the views merely due.
TEST(PushScheduleTest, ATypedSessionGoesFirst) {
  PushSchedule schedule;
  const auto start = Clock::time_point{} + 1h;
  schedule.watch({"page", kSession}, ReplyWindow{}, {}, start);
  schedule.watch({"page", kOther}, ReplyWindow{}, {}, start);
  (void)schedule.take_ready(start);
  schedule.typed(kOther);
  // The first answers were taken above, so only these changes are due. kSession was watched first
  // and changes first, so only the typing can put kOther ahead of it.
  schedule.changed(kSession, start + 1s);
  schedule.changed(kOther, start + 1s);
  EXPECT_EQ(schedule.take_ready(start + 1s), (std::vector<PushKey>{{"page", kOther}, {"page", kSession}}));
}

}  // namespace
}  // namespace brovanthe
