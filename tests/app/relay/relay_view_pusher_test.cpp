#include "app/relay/relay_view_pusher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "test_support/eventually.h"
#include "test_support/shell_prompt.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The relay thread's part, as the worker plays it: changes wake it, and what is due is pushed.
class RelayViewPusherTest : public ::testing::Test {
 protected:
  ~RelayViewPusherTest() override {
    for (const auto& session : registry_.list_sessions()) (void)registry_.close_session(session.id);
  }

  SessionId start_shell() {
    CreateSessionOptions options;
    options.cwd = folder_.path();
    auto created = registry_.create_session(options);
    EXPECT_TRUE(created) << created.error().message();
    EXPECT_TRUE(test_support::shows_prompt(registry_, created->id, std::chrono::seconds(10)));
    return created->id;
  }

  // Pushes what is due, waiting up to `limit` for changes, until `done` holds.
  template <typename Done>
  bool push_until(Done done, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      for (const auto& phone : speaking_) pusher_.heard_from(phone);
      const auto next = pusher_.push_due([&](const std::string& phone, const std::string& payload) {
        pushed_.push_back({phone, json::parse(payload)});
      });
      if (done()) return true;
      if (Clock::now() >= end) return false;
      RelayOutboundReceiver::State state;
      auto wake = due_.second.receive_until(next ? std::min(*next, end) : end, state);
      if (wake) {
        if (auto* due = std::get_if<RelayViewDue>(&*wake)) pusher_.mark_due(*due);
      }
    }
    return true;
  }

  // The pushes `phone` got whose text, made whole, shows `line`.
  bool phone_shows(const std::string& phone, const std::string& line) {
    std::string text;
    for (const auto& [to, payload] : pushed_) {
      if (to != phone) continue;
      if (payload["type"] == "view" || payload["view"]["lines"].size() == payload["line_count"]) {
        text = payload["view"]["plain_text"];
      } else {
        text += "\n" + payload["view"]["plain_text"].get<std::string>();
      }
    }
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
  }

  std::vector<std::string> kinds(const std::string& phone) const {
    std::vector<std::string> seen;
    for (const auto& [to, payload] : pushed_) {
      if (to == phone) seen.push_back(payload["type"]);
    }
    return seen;
  }

  test_support::TempDir folder_;
  TerminalRegistry registry_{"/bin/sh"};
  std::pair<RelayOutboundSender, RelayOutboundReceiver> due_ = make_unbounded_channel<RelayOutbound>();
  static constexpr auto kSilence = std::chrono::seconds(10);
  RelayViewPusher pusher_{registry_, std::make_shared<RelayOutboundSender>(std::move(due_.first)), kSilence};
  std::vector<std::pair<std::string, json>> pushed_;
  // Phones heard from while pushes are awaited, as a shown page asks for its workspace every few
  // seconds: on a slow machine a wait may outlast a phone's silence.
  std::vector<std::string> speaking_;
};

TEST_F(RelayViewPusherTest, EachPhoneGetsItsWatchedViewWholeThenItsChanges) {
  speaking_ = {"phone-1", "phone-2"};
  const SessionId id = start_shell();
  RelayViewPusher::PhoneWatches first(pusher_, "phone-1");
  RelayViewPusher::PhoneWatches second(pusher_, "phone-2");
  ASSERT_TRUE(first.watch(id, ReplyWindow{std::nullopt, 200}));
  ASSERT_TRUE(push_until([&] { return !kinds("phone-1").empty(); }));
  EXPECT_EQ(kinds("phone-1").front(), "view");

  ASSERT_TRUE(registry_.write_input(id, "echo relay$((1+1))push\n"));
  ASSERT_TRUE(push_until([&] { return phone_shows("phone-1", "relay2push"); }));
  const auto seen = kinds("phone-1");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "view"), 1) << "after the first, only changes";

  ASSERT_TRUE(second.watch(id, ReplyWindow{std::nullopt, 200}));
  ASSERT_TRUE(push_until([&] { return !kinds("phone-2").empty(); }));
  EXPECT_EQ(kinds("phone-2").front(), "view") << "a phone new to the session gets it whole";
  EXPECT_TRUE(phone_shows("phone-2", "relay2push"));

  first.unwatch(id);
  const std::size_t first_pushes = kinds("phone-1").size();
  ASSERT_TRUE(registry_.write_input(id, "echo after$((1+1))\n"));
  ASSERT_TRUE(push_until([&] { return phone_shows("phone-2", "after2"); }));
  EXPECT_EQ(kinds("phone-1").size(), first_pushes) << "an unwatched session is not pushed";
}

// The relay never says that a phone has gone: one long silent is pushed nothing until it speaks.
TEST_F(RelayViewPusherTest, APhoneLongSilentGetsNoPushesUntilItIsHeardAgain) {
  const SessionId id = start_shell();
  RelayViewPusher::PhoneWatches silent(pusher_, "phone-1");
  RelayViewPusher::PhoneWatches heard(pusher_, "phone-2");
  ASSERT_TRUE(silent.watch(id, ReplyWindow{std::nullopt, 200}));
  ASSERT_TRUE(heard.watch(id, ReplyWindow{std::nullopt, 200}));
  ASSERT_TRUE(push_until([&] { return !kinds("phone-1").empty() && !kinds("phone-2").empty(); }));
  const auto first_push = Clock::now();
  const std::size_t before = kinds("phone-1").size();
  pusher_.heard_from("phone-1", first_push - kSilence - std::chrono::seconds(1));

  ASSERT_TRUE(registry_.write_input(id, "echo quiet$((1+1))\n"));
  ASSERT_TRUE(push_until([&] { return phone_shows("phone-2", "quiet2"); }));
  // Past the pace that could have held it back, the change is due to both phones.
  std::this_thread::sleep_until(first_push + PushSchedule::kPushInterval);
  // Everything due now goes, one push a call.
  for (bool pushed = true; pushed;) {
    pushed = false;
    (void)pusher_.push_due([&](const std::string& phone, const std::string& payload) {
      pushed_.push_back({phone, json::parse(payload)});
      pushed = true;
    });
  }
  EXPECT_EQ(kinds("phone-1").size(), before);

  pusher_.heard_from("phone-1");
  ASSERT_TRUE(push_until([&] { return phone_shows("phone-1", "quiet2"); }));
}

// The relay thread may be long in a send to a relay that reads slowly: the changes meanwhile leave one
// wake for it, not one per change or per phone.
TEST_F(RelayViewPusherTest, ChangesWhileTheRelayThreadIsBusyLeaveOneWakePerSession) {
  speaking_ = {"phone-1", "phone-2", "phone-3"};
  const SessionId id = start_shell();
  for (const auto& name : speaking_) {
    RelayViewPusher::PhoneWatches phone(pusher_, name);
    ASSERT_TRUE(phone.watch(id, ReplyWindow{std::nullopt, 200}));
  }
  ASSERT_TRUE(registry_.write_input(id, "seq 1 20000; echo busy''done\n"));
  ASSERT_TRUE(test_support::eventually(
      [&] {
        const auto tail = registry_.shared_snapshot(id, ReplyWindow{std::nullopt, 200});
        return tail && ("\n" + plain_text_of(*tail) + "\n").find("\nbusydone\n") != std::string::npos;
      },
      std::chrono::seconds(60)));
  std::vector<SessionId> waiting;
  while (auto wake = due_.second.try_receive()) {
    const auto& due = std::get<RelayViewDue>(*wake);
    waiting.push_back(due.session);
    pusher_.mark_due(due);
  }
  EXPECT_EQ(waiting, std::vector<SessionId>{id});

  // Once it has woken, the next change wakes it again.
  ASSERT_TRUE(push_until([&] { return phone_shows("phone-1", "busydone"); }));
  ASSERT_TRUE(registry_.write_input(id, "echo after''wards\n"));
  ASSERT_TRUE(push_until([&] { return phone_shows("phone-1", "afterwards"); }));
}

// The worker sends answers between pushes: a push_due pushes one and leaves the rest due, and the
// next call begins with the next phone, so that each phone gets its turn.
TEST_F(RelayViewPusherTest, EachCallPushesOneAndTheNextGoesOnWithTheNextPhone) {
  const SessionId id = start_shell();
  const std::vector<std::string> phones{"phone-a", "phone-b", "phone-c"};
  std::deque<RelayViewPusher::PhoneWatches> watches;
  for (const auto& phone : phones) watches.emplace_back(pusher_, phone);
  for (auto& watch : watches) ASSERT_TRUE(watch.watch(id, ReplyWindow{std::nullopt, 200}));
  std::vector<std::string> order;
  for (std::size_t round = 0; round < phones.size(); ++round) {
    std::vector<std::string> this_round;
    const auto next =
        pusher_.push_due([&](const std::string& phone, const std::string&) { this_round.push_back(phone); });
    ASSERT_EQ(this_round.size(), 1u) << "round " << round;
    if (round + 1 < phones.size()) {
      EXPECT_TRUE(next) << "the rest is still due";
    }
    order.push_back(this_round.front());
  }
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, phones);

  // Pushed again from the start: the next change goes to every phone in turn, from where it stopped.
  pusher_.resend_whole();
  std::vector<std::string> whole;
  ASSERT_TRUE(push_until([&] {
    for (const auto& [phone, payload] : pushed_) {
      if (payload["type"] == "view" && std::find(whole.begin(), whole.end(), phone) == whole.end())
        whole.push_back(phone);
    }
    return whole.size() == phones.size();
  }));
}

TEST_F(RelayViewPusherTest, AnUnknownSessionIsRefused) {
  RelayViewPusher::PhoneWatches phone(pusher_, "phone-1");
  EXPECT_FALSE(phone.watch(*SessionId::parse("6f1c1d2e-0000-4000-8000-000000000001"), ReplyWindow{}));
}

}  // namespace
}  // namespace brovanthe
