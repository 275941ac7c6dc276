/*
 * Checks the backend's side of the relay channels: which commands are sent at which time, how
 * events and error texts change the handle, and what login and pairing requests do. The fixture
 * holds the worker's ends, so a test sets up handle_ or queues events, calls the function under
 * test, and reads the commands with sent(). The time is passed in as an argument, so no test has
 * to wait. Stamps, tokens and codes stay in the handle between calls, so the steps within a test
 * depend on their order.
 */
#include "app/relay_control/relay_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/relay/relay_files.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// What a command was, in a word, for comparing whole sequences.
std::string command_name(const RelayCommand& command) {
  // The overloads have to cover every alternative of the variant, or std::visit does not compile.
  // Fields are joined with spaces in a fixed order, so a swapped or untrimmed value shows up in
  // the comparison.
  struct Namer {
    std::string operator()(const RelayCommand::RequestCaptcha&) { return "captcha"; }
    std::string operator()(const RelayCommand::Login& c) {
      return "login " + c.username + " " + c.password + " " + c.captcha_key + " " + c.captcha_code;
    }
    std::string operator()(const RelayCommand::Connect& c) {
      return "connect " + c.business_token + " " + c.device_id + " " + c.device_type;
    }
    std::string operator()(const RelayCommand::RequestBindCode& c) {
      return "bind " + c.business_token + " " + c.device_id + " " + c.device_type;
    }
    std::string operator()(const RelayCommand::Logout&) { return "logout"; }
  };
  return std::visit(Namer{}, command.value);
}

// A handle whose worker ends are the test's: it reads what the backend sends and sends it events.
// relay-state.toml lives in a temporary data folder.
class RelayControlTest : public ::testing::Test {
 protected:
  // The channel ends are shared out crosswise: the handle gets the command sender and the event
  // receiver, and the fixture keeps the two opposite ends. The handle starts enabled and with
  // credentials, but no login token is set; tests that need one call log_in() or set it
  // themselves.
  RelayControlTest() {
    auto [command_sender, command_receiver] = make_unbounded_channel<RelayCommand>();
    auto [event_sender, event_receiver] = make_unbounded_channel<RelayEvent>();
    commands_.emplace(std::move(command_receiver));
    events_.emplace(std::move(event_sender));
    handle_.emplace(std::move(event_receiver), std::move(command_sender));
    handle_->username = "user";
    handle_->password = "secret";
    handle_->device_id = "dev";
    handle_->enabled = true;
    handle_->data_folder = data_folder();
  }

  // Empties the queue, so each call returns only what was sent since the last one. Commands that a
  // test leaves unread would turn up in its next check.
  std::vector<std::string> sent() {
    std::vector<std::string> names;
    while (auto command = commands_->try_receive()) names.push_back(command_name(*command));
    return names;
  }

  void log_in(std::string token = "tok") { handle_->business_token = std::move(token); }

  std::filesystem::path data_folder() const { return dir_.path() / "brovanthe"; }

  // Declared first and so destroyed last: the folder outlives the handle that points into it.
  test_support::TempDir dir_;
  // The ends are optional because they are made in the constructor's body, and because a test can
  // then reset() one of them to act as a worker that has gone.
  std::optional<RelayCommandReceiver> commands_;
  std::optional<RelayEventSender> events_;
  std::optional<RelayHandle> handle_;
  // A fixed moment, 50 times 365 days after the clock's epoch, so that no result depends on the
  // real time.
  const TimePoint t0_ = TimePoint(std::chrono::hours(24 * 365 * 50));
};

TEST_F(RelayControlTest, PacingSendsEachCommandOnlyWhenItsTimeHasCome) {
  // The time is an offset from t0_. The expected commands are compared in order, so when both are
  // due the bind code has to be sent before the connect.
  struct Step {
    std::chrono::seconds at;
    std::vector<std::string> expected;
  };
  const struct {
    const char* name;
    // The three flags become a login token, a captcha image and a relay token before the steps
    // run.
    bool logged_in;
    bool captcha_held;
    bool session_open;
    // Each row is a timeline in which a sent command restarts its own timer. With the 3 s rule, 0
    // s sends, 2 s is too early, 3 s sends, 5 s is only 2 s later and sends nothing, and 6 s sends
    // again.
    std::vector<Step> steps;
  } cases[] = {
      {"logged out: a captcha every 3 s",
       false,
       false,
       false,
       {{0s, {"captcha"}}, {2s, {}}, {3s, {"captcha"}}, {5s, {}}, {6s, {"captcha"}}}},
      {"logged out with a captcha held: nothing, however long",
       false,
       true,
       false,
       {{0s, {}}, {3s, {}}, {600s, {}}}},
      {"logged in: a bind code every 8 s and a connect every 3 s",
       true,
       false,
       false,
       {{0s, {"bind tok dev host", "connect tok dev host"}},
        {2s, {}},
        {3s, {"connect tok dev host"}},
        {8s, {"bind tok dev host", "connect tok dev host"}}}},
      {"logged in with a session open: bind codes only",
       true,
       false,
       true,
       {{0s, {"bind tok dev host"}}, {3s, {}}, {8s, {"bind tok dev host"}}}},
      {"a clock set back makes everything due",
       true,
       false,
       false,
       {{3600s, {"bind tok dev host", "connect tok dev host"}},
        {0s, {"bind tok dev host", "connect tok dev host"}},
        {1s, {}}}},
  };
  // A requested bind code never arrives here, so the 8 s rule alone decides.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One handle serves all the rows, so whatever an earlier row left behind is set anew here.
    // With both stamps empty, the first step is due at once unless a flag rules the command out.
    handle_->business_token = c.logged_in ? "tok" : "";
    handle_->captcha_image = c.captcha_held ? std::optional<std::string>("data:,") : std::nullopt;
    handle_->relay_token = c.session_open ? std::optional<RelayToken>(RelayToken{}) : std::nullopt;
    handle_->bind_code.reset();
    handle_->last_connect_at.reset();
    handle_->last_bind_code_at.reset();
    for (const auto& step : c.steps) {
      pace_relay(*handle_, t0_ + step.at);
      EXPECT_EQ(sent(), step.expected) << "at " << step.at.count() << " s";
    }
  }
}

TEST_F(RelayControlTest, ABindCodeIsRenewedOnce240SecondsHavePassedSinceItWasAskedFor) {
  log_in();
  // An open session keeps connect commands out of the way, so that only bind codes are left to
  // compare.
  handle_->relay_token = RelayToken{};
  pace_relay(*handle_, t0_);
  EXPECT_EQ(sent(), std::vector<std::string>{"bind tok dev host"});
  // Puts the answer to the request into the handle. The stamp still holds t0_, the time of asking,
  // and the age of the code is counted from there.
  handle_->bind_code = "B1";
  handle_->status = "remote pairing ready";

  pace_relay(*handle_, t0_ + 239s);
  EXPECT_EQ(sent(), std::vector<std::string>{}) << "a held bind code is not asked for again";
  EXPECT_EQ(handle_->bind_code, "B1");

  // The age is now 250 s, past the limit of 240, where 239 was not. One call drops the old code,
  // changes the status, asks for a new code and moves the stamp, so the 8 s rule counts from this
  // request.
  pace_relay(*handle_, t0_ + 250s);
  EXPECT_EQ(sent(), std::vector<std::string>{"bind tok dev host"});
  EXPECT_EQ(handle_->bind_code, std::nullopt);
  EXPECT_EQ(handle_->status, "refreshing pairing qr");
  EXPECT_EQ(handle_->last_bind_code_at, t0_ + 250s);

  handle_->bind_code = "B2";
  // The stamp is now 3600 - 300 = 3300 s ahead of the time passed in. A held code survives that,
  // unlike the request timers, which count a stamp in the future as due.
  handle_->last_bind_code_at = t0_ + 1h;
  pace_relay(*handle_, t0_ + 300s);
  EXPECT_EQ(handle_->bind_code, "B2") << "a clock set back never makes a bind code stale";
}

TEST_F(RelayControlTest, NothingIsSentWhileDisabledAndStampsAdvanceWhenTheWorkerIsGone) {
  handle_->enabled = false;
  pace_relay(*handle_, t0_);
  EXPECT_EQ(sent(), std::vector<std::string>{});
  // No stamp is set while disabled, so the first connect after enabling does not have to wait for
  // a timer.
  EXPECT_EQ(handle_->last_connect_at, std::nullopt);

  handle_->enabled = true;
  // Destroying the receiver closes the channel. The stamp moves although the command cannot
  // arrive, so a missing worker is tried at the usual pace and not on each call.
  commands_.reset();
  pace_relay(*handle_, t0_);
  EXPECT_EQ(handle_->last_connect_at, t0_);
}

TEST_F(RelayControlTest, ErrorTextsMayDropTheCaptchaButNeverTheLogin) {
  // The captcha is dropped only when the text both names it and says that it is invalid, not
  // found, wrong or expired. "captcha service down" meets only the first half and "登录已过期" only the
  // second, so both just change the status.
  const struct {
    std::string text;
    bool captcha_dropped;
  } cases[] = {
      {"Captcha INVALID", true},
      {"captcha not found", true},
      {"captcha_not_found", true},
      {"captcha wrong", true},
      {"the captcha is incorrect", true},
      {"验证码错误", true},
      {"验证码不正确", true},
      {"验证码已过期", true},
      {"captcha expired", true},
      // Texts that a relay or a certificate chooses.
      {"relay message auth.token.expired", false},
      {"relay message login expired 过期 è¿‡æœŸ", false},
      {"relay tls handshake failed: certificate has expired", false},
      {"登录已过期", false},
      {"relay token request failed: 401", false},
      {"Login Required", false},
      {"relay reconnecting", false},
      {"captcha service down", false},
      {"错误", false},
      // Case folding is ASCII only.
      {"CAPTCHA İNVALİD", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The token is put both on disk and in the handle, because a logout would have to clear both
    // and either one would give it away below.
    ASSERT_TRUE(save_relay_state(data_folder(), "tok"));
    handle_->business_token = "tok";
    handle_->relay_token = RelayToken{};
    handle_->bind_code = "B";
    handle_->captcha_key = "key";
    handle_->captcha_code = "1234";
    handle_->captcha_image = "data:,";
    handle_->last_connect_at = t0_;

    apply_relay_error(*handle_, c.text);

    EXPECT_EQ(handle_->status, c.text);
    EXPECT_EQ(handle_->captcha_image.has_value(), !c.captcha_dropped);
    EXPECT_EQ(handle_->captcha_key.empty(), c.captcha_dropped);
    EXPECT_EQ(handle_->captcha_code.empty(), c.captcha_dropped);
    // Captcha requests are timed by this stamp too, so clearing it lets a new captcha be asked for
    // without waiting out the 3 s.
    EXPECT_EQ(handle_->last_connect_at.has_value(), !c.captcha_dropped);
    EXPECT_EQ(handle_->business_token, "tok");
    EXPECT_EQ(load_relay_state(data_folder()), "tok");
    EXPECT_TRUE(handle_->relay_token.has_value());
    EXPECT_EQ(handle_->bind_code, "B");
  }
  // Applying an error only changes the handle; it sends no command for any of these texts.
  EXPECT_EQ(sent(), std::vector<std::string>{});
}

TEST_F(RelayControlTest, EventsAreAppliedInArrivalOrderAndALostLoginLogsOut) {
  log_in();
  handle_->bound_base_url = "https://configured.example.com";
  RelayToken token;
  token.qualified_device_id = "host:q";
  RelayBindCode bind_code;
  bind_code.bind_code = "B";
  events_->send({RelayEvent::Ready{token}});
  events_->send({RelayEvent::BindCode{bind_code}});
  // Queued last, so its text has to be the one left in the status after all three events are
  // applied in one call.
  events_->send({RelayEvent::Status{"relay message pong"}});
  apply_waiting_relay_events(*handle_);
  EXPECT_EQ(handle_->bind_code, "B");
  EXPECT_EQ(handle_->bound_base_url, "https://configured.example.com") << "an empty base URL keeps the last";
  EXPECT_EQ(handle_->bound_host_device_id, "host:q");
  EXPECT_EQ(handle_->status, "relay message pong");

  // Both events are applied by the same call, and the lost login comes second, so its text
  // replaces "relay socket closed" in the status.
  events_->send({RelayEvent::Disconnected{"relay socket closed"}});
  events_->send({RelayEvent::LoginLost{"登录已过期"}});
  // The sender goes before the events are read, which shows that events already queued are still
  // delivered after the channel closes.
  events_.reset();
  ASSERT_TRUE(save_relay_state(data_folder(), "tok"));
  // The base URL is set so that the test can see it outlast the logout, while the tokens, the bind
  // code, the device id and the captcha key are cleared.
  handle_->bound_base_url = "https://relay.example.com";
  handle_->captcha_key = "key";
  handle_->last_bind_code_at = t0_;
  apply_waiting_relay_events(*handle_);
  EXPECT_EQ(handle_->relay_token, std::nullopt);
  EXPECT_EQ(handle_->business_token, "");
  EXPECT_EQ(load_relay_state(data_folder()), "");
  EXPECT_EQ(handle_->bind_code, std::nullopt);
  EXPECT_EQ(handle_->bound_host_device_id, "");
  EXPECT_EQ(handle_->captcha_key, "");
  EXPECT_EQ(handle_->last_bind_code_at, std::nullopt);
  EXPECT_EQ(handle_->bound_base_url, "https://relay.example.com");
  EXPECT_EQ(handle_->status, "登录已过期");
  EXPECT_EQ(sent(), std::vector<std::string>{"logout"}) << "the worker is told";
  apply_waiting_relay_events(*handle_);
  EXPECT_EQ(handle_->status, "登录已过期") << "a closed channel is simply empty";
}

TEST_F(RelayControlTest, WhileDisabledLoginAndPairingAreRefusedAndNothingIsSent) {
  handle_->enabled = false;
  // With a token and a captcha key in place, being disabled is the only reason left for a refusal.
  log_in();
  handle_->captcha_key = "key";
  handle_->bind_code = "B";
  const auto login = submit_relay_login(*handle_, {"key", "1234"});
  ASSERT_FALSE(login.ok());
  EXPECT_EQ(login.error().message(), "relay is disabled");
  const auto pairing = refresh_relay_pairing(*handle_);
  ASSERT_FALSE(pairing.ok());
  EXPECT_EQ(pairing.error().message(), "relay is disabled");
  // The refusal comes before any change, so the held bind code is still there.
  EXPECT_EQ(handle_->bind_code, "B");
  EXPECT_EQ(sent(), std::vector<std::string>{});
}

TEST_F(RelayControlTest, LoginSendsTheHeldCaptchaKeyWithTheTrimmedCode) {
  // The spaces and the differing page key show which key is sent: the one held in the handle,
  // trimmed to "key". The "page-key" that comes with the request is not used.
  handle_->captcha_key = " key ";
  handle_->captcha_image = "data:,";
  auto result = submit_relay_login(*handle_, {"page-key", "  12ab \t"});
  ASSERT_TRUE(result.ok()) << result.error().chain();
  EXPECT_EQ(*result, (DesktopActionResult{true, "login submitted", std::nullopt, std::nullopt}));
  EXPECT_EQ(sent(), std::vector<std::string>{"login user secret key 12ab"});
  EXPECT_EQ(handle_->captcha_code, "12ab");
  EXPECT_EQ(handle_->status, "relay login submitted");
}

TEST_F(RelayControlTest, LoginRefusesABlankCodeAndAsksForACaptchaWhenNoneIsHeld) {
  handle_->captcha_key = "key";
  handle_->status = "before";
  // A blank code is refused before anything else happens: no command goes out and the status keeps
  // its text.
  auto blank = submit_relay_login(*handle_, {"key", " \t "});
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(blank.error().message(), "请输入验证码");
  EXPECT_EQ(sent(), std::vector<std::string>{});
  EXPECT_EQ(handle_->status, "before");

  // A key of only spaces counts as no captcha held, even though an image is there and the page
  // sends a key of its own.
  handle_->captcha_key = "  ";
  handle_->captcha_image = "data:,";
  handle_->last_connect_at = t0_;
  auto no_captcha = submit_relay_login(*handle_, {"page-key", "1234"});
  ASSERT_FALSE(no_captcha.ok());
  EXPECT_EQ(no_captcha.error().message(), "验证码已刷新，请重新输入");
  EXPECT_EQ(sent(), std::vector<std::string>{"captcha"});
  EXPECT_EQ(handle_->captcha_image, std::nullopt);
  EXPECT_EQ(handle_->last_connect_at, std::nullopt);
  // This is 1 s after the old stamp t0_, so the 3 s rule would send nothing had the stamp been
  // kept. The request made by the login sets no stamp of its own either.
  pace_relay(*handle_, t0_ + 1s);
  EXPECT_EQ(sent(), std::vector<std::string>{"captcha"}) << "the 3 s timer was cleared";
}

TEST_F(RelayControlTest, RefreshingThePairingDropsTheBindCodeForTheNextPacing) {
  log_in();
  handle_->relay_token = RelayToken{};
  handle_->bind_code = "B";
  handle_->last_bind_code_at = t0_;
  const auto refreshed = refresh_relay_pairing(*handle_);
  ASSERT_TRUE(refreshed.ok());
  EXPECT_EQ(*refreshed, (DesktopActionResult{true, "pairing refreshed", std::nullopt, std::nullopt}));
  EXPECT_EQ(sent(), std::vector<std::string>{}) << "nothing is sent by the refresh itself";
  EXPECT_EQ(handle_->status, "refreshing pairing qr");
  // The last request was stamped t0_, just 1 s ago. The 8 s rule would hold this one back if the
  // refresh dropped the bind code but left the stamp.
  pace_relay(*handle_, t0_ + 1s);
  EXPECT_EQ(sent(), std::vector<std::string>{"bind tok dev host"});
}

}  // namespace
}  // namespace brovanthe
