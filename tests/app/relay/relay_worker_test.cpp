#include "app/relay/relay_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/relay/relay_files.h"
#include "app/relay/relay_link.h"
#include "app/relay/relay_test_support.h"
#include "fakes/fake_relay_service.h"
#include "remote_gateway/started_gateway.h"
#include "remote_gateway/ws_test_client.h"
#include "test_support/eventually.h"
#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using nlohmann::json;
using test_support::FakeRelayService;
using test_support::TempDir;
using namespace std::chrono_literals;

constexpr auto kWait = std::chrono::seconds(10);
// Longer than any wait of the tests: on a loaded machine a socket open, say a TLS handshake that a
// plain server refuses, ends by the server's answer and not by the limit.
constexpr auto kConnectLimit = 3 * kWait;

// A relay link started against the fake relay service, with the backend's side played by the test.
class RelayWorkerTest : public ::testing::Test {
 protected:
  RelayWorkerTest() {
    config_.base_url = relay_.base_url();
    config_.password = "config-password";
  }
  ~RelayWorkerTest() override {
    if (handle_) {
      EXPECT_TRUE(test_support::stop_relay(*handle_));
    }
    for (const auto& session : registry_.list_sessions()) (void)registry_.close_session(session.id);
  }

  void start(RelayWorkerTiming timing = {kConnectLimit, 50ms, 200ms}) {
    handle_.emplace(start_relay(config_, workspace_, data_folder(), nullptr, timing));
  }
  void send(RelayCommand command) { handle_->commands.send(std::move(command)); }
  RelayCommand connect_command(const std::string& business_token = "business-1") {
    return {RelayCommand::Connect{business_token, handle_->device_id, "host"}};
  }

  // The next event of kind E; events of other kinds on the way are kept in `passed_`.
  template <typename E>
  std::optional<E> next_event() {
    std::optional<E> found;
    test_support::eventually(
        [&] {
          RelayEventReceiver::State state;
          while (auto event = handle_->events.try_receive(state)) {
            if (auto* wanted = std::get_if<E>(&event->value)) {
              found = std::move(*wanted);
              return true;
            }
            passed_.push_back(std::move(*event));
          }
          return false;
        },
        kWait);
    return found;
  }
  std::vector<std::string> passed_texts() const {
    std::vector<std::string> texts;
    for (const auto& event : passed_) {
      std::visit(
          [&](const auto& e) {
            if constexpr (requires { e.text; }) texts.push_back(e.text);
          },
          event.value);
    }
    return texts;
  }

  void connect() {
    const std::size_t before = relay_.socket_count();
    send(connect_command());
    ASSERT_TRUE(next_event<RelayEvent::Ready>());
    ASSERT_TRUE(relay_.wait_for_sockets(before + 1));
  }
  // A phone's request as the relay hands it on.
  static std::string phone_request(const json& payload, const std::string& from = "phone-1") {
    return json{{"type", "relay"}, {"from", from}, {"to", "host:d-1"}, {"payload", payload}}.dump();
  }
  // Pushes a phone request and gives the first reply frame to `from` after it; replies to frames
  // pushed before, to other senders, may still be on their way. The wait is long: after a flood of
  // frames the worker under a sanitizer and a loaded machine takes seconds to come to the request.
  std::string ask(const json& payload, const std::string& from = "phone-1") {
    const std::size_t before = relay_.received_frames().size();
    relay_.push_text(phone_request(payload, from));
    std::string reply;
    EXPECT_TRUE(test_support::eventually(
        [&] {
          const auto frames = relay_.received_frames();
          for (std::size_t i = before; i < frames.size(); ++i) {
            const json frame = json::parse(frames[i], nullptr, false);
            if (frame.is_object() && frame.contains("to") && frame["to"] == from) {
              reply = frames[i];
              return true;
            }
          }
          return false;
        },
        std::chrono::seconds(60)))
        << payload.dump();
    return reply;
  }
  // What `count` added over a second, and how long that truly was: a loaded machine may sleep
  // longer than asked while the worker goes on.
  struct Window {
    std::size_t added;
    std::chrono::steady_clock::duration elapsed;
  };
  static Window over_a_second(const std::function<std::size_t()>& count) {
    const std::size_t before = count();
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    const std::size_t added = count() - before;
    return {added, std::chrono::steady_clock::now() - started};
  }
  // A shell session whose program reads nothing: in raw mode the terminal keeps what is not read,
  // so a large write to it stalls until the session closes.
  std::string stalled_session() {
    const json created = json::parse(ask({{"type", "create_session"}, {"target", "shell"}}))["payload"];
    EXPECT_EQ(created["type"], "workspace") << created.dump();
    const std::string id = created["workspace"]["active_session_id"];
    ask({{"type", "input"}, {"session_id", id}, {"data", "stty raw -echo; echo re''ady; sleep 100\r"}});
    EXPECT_TRUE(test_support::eventually(
        [&] {
          const json shown = json::parse(ask({{"type", "snapshot"}, {"session_id", id}}))["payload"];
          return shown["terminal"]["plain_text"].get<std::string>().find("ready") != std::string::npos;
        },
        kWait));
    return id;
  }
  // The replies received from frame `from` on, each as its addressee and its message.
  std::vector<json> replies_since(std::size_t from) const {
    std::vector<json> replies;
    for (const std::string& frame : relay_.received_frames(from)) {
      const json parsed = json::parse(frame);
      replies.push_back({{"to", parsed["to"]}, {"message", parsed["payload"]["message"]}});
    }
    return replies;
  }
  // The payloads sent to `phone` from frame `from` on.
  std::vector<json> payloads_to(const std::string& phone, std::size_t from) const {
    std::vector<json> payloads;
    for (const std::string& frame : relay_.received_frames(from)) {
      const json parsed = json::parse(frame);
      if (parsed["to"] == phone) payloads.push_back(parsed["payload"]);
    }
    return payloads;
  }
  static bool is_push(const json& payload) {
    return payload["type"] == "view" || payload["type"] == "view_changes";
  }
  std::string log() const { return test_support::read_file(relay_log_path(data_folder())); }

  std::filesystem::path data_folder() const { return home_.path() / "brovanthe"; }

  TempDir home_;
  FakeRelayService relay_;
  RelayConfig config_;
  TerminalRegistry registry_{"/bin/sh"};
  SharedWorkspaceHandle workspace_ = std::make_shared<SharedWorkspace>(registry_);
  std::optional<RelayHandle> handle_;
  std::vector<RelayEvent> passed_;
};

TEST_F(RelayWorkerTest, LoginConnectAndAnswerThePhoneInSortedKeyOrder) {
  relay_.reply("/api/member/captcha", 200, R"({"captchaKey":"ck","captchaImage":"iVBOR"})");
  relay_.reply("/api/member/login", 200, R"({"code":0,"data":{"token":"business-1"}})");
  start();
  send({RelayCommand::RequestCaptcha{}});
  const auto captcha = next_event<RelayEvent::Captcha>();
  ASSERT_TRUE(captcha);
  EXPECT_EQ(captcha->captcha, (RelayCaptcha{"ck", "data:image/png;base64,iVBOR"}));
  send({RelayCommand::Login{"brovanthe", config_.password, "ck", "1234"}});
  const auto login = next_event<RelayEvent::LoginOk>();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->login.token, "business-1");

  send(connect_command());
  const auto ready = next_event<RelayEvent::Ready>();
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->token.ws_url, relay_.ws_url());
  EXPECT_FALSE(ready->token.expires_at);
  ASSERT_TRUE(relay_.wait_for_sockets(1));
  const auto handshake = relay_.socket_handshakes().at(0);
  EXPECT_EQ(handshake.target, "/ws/host?ticket=t-1");
  EXPECT_EQ(handshake.headers.count("User-Agent"), 0u);
  EXPECT_EQ(handshake.headers.count("Authorization"), 0u);
  EXPECT_EQ(relay_.requests_for("/api/relay/token").at(0).headers.at("Authorization"), "Bearer business-1");

  relay_.push_text(R"({"type":"registered","extra":1})");
  ASSERT_TRUE(next_event<RelayEvent::Status>());

  const std::string created =
      ask({{"type", "create_session"}, {"target", "shell"}, {"cwd", home_.path().string()}, {"title", "t"}});
  const std::string prefix = R"({"type":"relay","from":null,"to":"phone-1","payload":)";
  ASSERT_EQ(created.substr(0, prefix.size()), prefix) << created;
  const json reply = json::parse(created)["payload"];
  // Sorted at every depth: the text equals the library's own (sorted) writing of the same value.
  EXPECT_EQ(created.substr(prefix.size(), created.size() - prefix.size() - 1), reply.dump());
  ASSERT_EQ(reply["type"], "workspace");
  const std::string id = reply["workspace"]["active_session_id"];

  EXPECT_EQ(ask({{"type", "input"}, {"session_id", id}, {"data", "echo typed-$((6*7))\r"}}),
            prefix + R"({"message":"input sent","type":"ack"}})");
  json terminal;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        terminal = json::parse(ask({{"type", "snapshot"}, {"session_id", id}}))["payload"];
        return terminal["terminal"]["plain_text"].get<std::string>().find("typed-42") != std::string::npos;
      },
      kWait));
  EXPECT_EQ(terminal["type"], "terminal");
  EXPECT_EQ(terminal["terminal"]["lines"], json::array());
  // The answer to a watch comes before the view it asked for.
  EXPECT_EQ(ask({{"type", "watch"}, {"session_id", id}}), prefix + R"({"message":"watching","type":"ack"}})");

  const std::string text = log();
  EXPECT_NE(text.find("inbound registered\n"), std::string::npos);
  EXPECT_NE(text.find("] inbound relay from=phone-1 create_session target=Shell cwd="), std::string::npos);
  EXPECT_NE(text.find("] outbound relay to=phone-1 workspace windows=1\n"), std::string::npos);
  EXPECT_NE(text.find("] inbound relay from=phone-1 input session=" + id + " bytes=20\n"), std::string::npos);
  EXPECT_NE(text.find("] sent relay bytes=" + std::to_string(created.size()) + "\n"), std::string::npos);
  for (const std::string secret :
       {"typed-$", "business-1", "relay-token", "config-password", "1234", "ticket"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

TEST_F(RelayWorkerTest, FramesThatAreNoRequestsGetNoReply) {
  start();
  connect();
  relay_.push_text("not json");
  const auto error = next_event<RelayEvent::Error>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text, "expected ident at line 1 column 2");
  relay_.push_text(R"({"type":"Relay","from":"p","payload":{"type":"ping"}})");
  const auto status = next_event<RelayEvent::Status>();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, "relay message Relay");
  relay_.push_text(R"({"type":"relay","payload":{"type":"ping"}})");
  relay_.push_binary(R"({"type":"relay","from":"p","payload":{"type":"ping"}})");
  relay_.push_ping();
  // Had any of these been answered, that reply would be the first frame.
  EXPECT_EQ(ask({{"type", "ping"}}),
            R"({"type":"relay","from":null,"to":"phone-1","payload":{"message":"pong","type":"ack"}})");
  EXPECT_EQ(relay_.received_frames().size(), 1u);
}

// A phone's request that cannot be read is answered with an error, as /ws answers the same message:
// the same reader's text, only without the place in the text where it stopped, as the relay's
// payload comes parsed. The log leaves the text out: it may quote what the user typed.
TEST_F(RelayWorkerTest, UnreadableRequestsAreAnsweredAsWsAnswersThem) {
  test_support::StartedGateway gateway;
  workspace_ = gateway.workspace_handle();
  start();
  connect();
  test_support::WsTestClient page(gateway.port());
  ASSERT_EQ(page.read_json()["type"], "workspace");
  const std::string some_id = "0b8a3f38-7c55-4b07-9a46-2a3f0d1e5c21";
  const struct {
    std::string name;
    json payload;
    std::string error;
  } unreadable[] = {
      {"an unknown type",
       {{"type", "nope"}},
       "unknown variant `nope`, expected one of `list_sessions`, `workspace`, `create_session`, `focus`, "
       "`close_session`, `rename`, `resize`, `input`, `upload_image`, `snapshot`, `ping`, `watch`, "
       "`unwatch`"},
      {"no payload", nullptr, "invalid type: null, expected internally tagged enum WsClientMessage"},
      {"a payload sent as a JSON string", json{{"type", "ping"}}.dump(),
       R"(invalid type: string "{\"type\":\"ping\"}", expected internally tagged enum WsClientMessage)"},
      {"an input without its data", {{"type", "input"}, {"session_id", some_id}}, "missing field `data`"},
      {"a session id that is none",
       {{"type", "snapshot"}, {"session_id", "s"}},
       "UUID parsing failed: invalid character: found `s` at 1"},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.name);
    const json relayed = json::parse(ask(c.payload, "p"))["payload"];
    EXPECT_EQ(relayed, (json{{"type", "error"}, {"message", c.error}}));
    json direct = page.ask(c.payload);
    ASSERT_EQ(direct["type"], "error");
    const std::string text = direct["message"];
    EXPECT_EQ(text.substr(0, text.rfind(" at line ")), c.error);
  }
  // Each was answered in its turn, and a readable request after them is too.
  EXPECT_NE(ask({{"type", "ping"}}, "p").find("pong"), std::string::npos);
  EXPECT_EQ(relay_.received_frames().size(), std::size(unreadable) + 1);
  EXPECT_NE(log().find("] invalid relay payload kind=data payload=object\n"), std::string::npos);
  EXPECT_NE(log().find("] outbound relay to=p error unreadable request\n"), std::string::npos);
  EXPECT_EQ(log().find("nope"), std::string::npos);
}

// The relay thread serves every phone: input waits on its session's own queue and holds up only its
// own phone's later requests, which are answered after it, in the order sent.
TEST_F(RelayWorkerTest, InputToAProgramThatReadsNothingHoldsUpOnlyItsPhonesLaterRequests) {
  start();
  connect();
  const std::string id = stalled_session();
  const std::size_t before = relay_.received_frames().size();
  relay_.push_text(
      phone_request({{"type", "input"}, {"session_id", id}, {"data", std::string(1 << 20, 'x')}}));
  relay_.push_text(phone_request({{"type", "ping"}}));
  relay_.push_text(phone_request({{"type", "ping"}}, "phone-2"));
  // Well short of the ten seconds a stalled write may take, yet room for a loaded machine.
  ASSERT_TRUE(relay_.wait_for_frames(before + 1, 5s));
  const json first = json::parse(relay_.received_frames().at(before));
  EXPECT_EQ(first["to"], "phone-2");
  EXPECT_EQ(first["payload"]["message"], "pong");

  ASSERT_TRUE(registry_.close_session(*SessionId::parse(id)));
  ASSERT_TRUE(relay_.wait_for_frames(before + 3));
  EXPECT_EQ(replies_since(before),
            (std::vector<json>{{{"to", "phone-2"}, {"message", "pong"}},
                               {{"to", "phone-1"}, {"message", "failed to write to pty"}},
                               {{"to", "phone-1"}, {"message", "pong"}}}));
}

// An input under way when the link drops is answered on the link opened again, and the requests its
// phone sent after it follow.
TEST_F(RelayWorkerTest, AnInputUnderWayWhenTheLinkDropsIsAnsweredOnTheNextLink) {
  start();
  connect();
  const std::string id = stalled_session();
  relay_.push_text(
      phone_request({{"type", "input"}, {"session_id", id}, {"data", std::string(1 << 20, 'x')}}));
  relay_.push_text(phone_request({{"type", "ping"}}));
  // Requests are taken in the order they came: once phone-2 is answered, the input is under way.
  EXPECT_NE(ask({{"type", "ping"}}, "phone-2").find("pong"), std::string::npos);

  relay_.drop_socket();
  ASSERT_TRUE(next_event<RelayEvent::Disconnected>());
  ASSERT_TRUE(next_event<RelayEvent::Ready>());
  ASSERT_TRUE(relay_.wait_for_sockets(2));
  const std::size_t reopened = relay_.received_frames().size();
  ASSERT_TRUE(registry_.close_session(*SessionId::parse(id)));
  ASSERT_TRUE(relay_.wait_for_frames(reopened + 2));
  EXPECT_EQ(replies_since(reopened),
            (std::vector<json>{{{"to", "phone-1"}, {"message", "failed to write to pty"}},
                               {{"to", "phone-1"}, {"message", "pong"}}}));
}

// A phone is heard when its message comes, not when its turn to be answered comes: one whose ping
// waited behind its own input for longer than the silence is pushed nothing after the ping's answer.
TEST_F(RelayWorkerTest, APhoneIsHeardWhenItsMessageCameNotWhenItWasAnswered) {
  RelayWorkerTiming timing{kConnectLimit, 50ms, 200ms};
  timing.phone_silence = 2s;
  start(timing);
  connect();
  const std::string stalled = stalled_session();
  const json created = json::parse(ask({{"type", "create_session"}, {"target", "shell"}}))["payload"];
  ASSERT_EQ(created["type"], "workspace") << created.dump();
  const std::string printing = created["workspace"]["active_session_id"];
  ask({{"type", "input"}, {"session_id", printing}, {"data", "while :; do date +%N; sleep 0.05; done\r"}});
  for (const std::string phone : {"p", "q"}) {
    EXPECT_NE(ask({{"type", "watch"}, {"session_id", printing}, {"line_count", 10}}, phone).find("watching"),
              std::string::npos);
  }
  const auto answered = [&](const std::string& phone, std::size_t from) {
    const auto payloads = payloads_to(phone, from);
    return std::find(payloads.begin(), payloads.end(), json{{"type", "ack"}, {"message", "pong"}}) -
           payloads.begin();
  };

  // p's ping waits behind its input to a program that reads nothing; frames are read in the order
  // they came, so once q's ping is answered, p's has come.
  const std::size_t asked = relay_.received_frames().size();
  relay_.push_text(
      phone_request({{"type", "input"}, {"session_id", stalled}, {"data", std::string(1 << 20, 'x')}}, "p"));
  relay_.push_text(phone_request({{"type", "ping"}}, "p"));
  relay_.push_text(phone_request({{"type", "ping"}}, "q"));
  ASSERT_TRUE(test_support::eventually(
      [&] { return answered("q", asked) < static_cast<std::ptrdiff_t>(payloads_to("q", asked).size()); },
      kWait));
  // Past the silence since p's ping came: p counts as gone.
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + timing.phone_silence + 100ms);

  const std::size_t closed = relay_.received_frames().size();
  ASSERT_TRUE(registry_.close_session(*SessionId::parse(stalled)));
  ASSERT_TRUE(test_support::eventually(
      [&] { return answered("p", closed) < static_cast<std::ptrdiff_t>(payloads_to("p", closed).size()); },
      kWait));
  // q, heard again, is pushed the session's changes; p is not.
  const std::size_t pinged = relay_.received_frames().size();
  relay_.push_text(phone_request({{"type", "ping"}}, "q"));
  ASSERT_TRUE(test_support::eventually(
      [&] {
        const auto to_q = payloads_to("q", pinged);
        return std::count_if(to_q.begin(), to_q.end(), is_push) >= 2;
      },
      kWait));
  const auto to_p = payloads_to("p", closed);
  EXPECT_EQ(std::count_if(to_p.begin() + answered("p", closed), to_p.end(), is_push), 0);
}

TEST_F(RelayWorkerTest, ALostConnectionIsOpenedAgainByItself) {
  start();
  connect();
  relay_.drop_socket();
  const auto ended = next_event<RelayEvent::Disconnected>();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->text, "relay socket ended");
  ASSERT_TRUE(next_event<RelayEvent::Ready>());
  ASSERT_TRUE(relay_.wait_for_sockets(2));
  relay_.close_socket();
  const auto closed = next_event<RelayEvent::Disconnected>();
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->text, "relay socket closed");
  ASSERT_TRUE(next_event<RelayEvent::Ready>());
  ASSERT_TRUE(relay_.wait_for_sockets(3));
  EXPECT_NE(ask({{"type", "ping"}}).find("pong"), std::string::npos);
}

// A phone's watches outlive the relay connection: once it is open again, the phone gets its view
// whole (what was in flight may be lost) and then what the session prints, without watching again.
TEST_F(RelayWorkerTest, WatchesGoOnThroughAConnectionOpenedAgain) {
  start();
  connect();
  const std::string id =
      json::parse(ask({{"type", "create_session"},
                       {"target", "shell"},
                       {"cwd", home_.path().string()}}))["payload"]["workspace"]["active_session_id"];
  // The pushes to phone-1 from frame `from` on, made whole: the last view's text with the
  // changes after it.
  const auto pushed_since = [&](std::size_t from, std::vector<std::string>& kinds) {
    std::string text;
    const auto frames = relay_.received_frames();
    for (std::size_t i = from; i < frames.size(); ++i) {
      const json frame = json::parse(frames[i], nullptr, false);
      if (!frame.is_object() || frame.value("to", "") != "phone-1") continue;
      const json& payload = frame["payload"];
      const std::string type = payload.value("type", "");
      if (type != "view" && type != "view_changes") continue;
      kinds.push_back(type);
      text = (type == "view" ? "" : text + "\n") + payload["view"]["plain_text"].get<std::string>();
    }
    return text;
  };
  ASSERT_NE(ask({{"type", "watch"}, {"session_id", id}}).find("watching"), std::string::npos);
  std::vector<std::string> kinds;
  ASSERT_TRUE(test_support::eventually([&] { return !pushed_since(0, kinds).empty(); }, kWait));

  // The view goes whole as soon as the connection is open again: counted from before the drop.
  // Pushes after the first view but before the drop are changes only.
  const std::size_t dropped = relay_.received_frames().size();
  relay_.drop_socket();
  ASSERT_TRUE(next_event<RelayEvent::Disconnected>());
  ASSERT_TRUE(next_event<RelayEvent::Ready>());
  ASSERT_TRUE(relay_.wait_for_sockets(2));
  ASSERT_TRUE(registry_.write_input(*SessionId::parse(id), "echo after$((2*3))\n"));
  ASSERT_TRUE(test_support::eventually(
      [&] {
        kinds.clear();
        return pushed_since(dropped, kinds).find("after6") != std::string::npos;
      },
      kWait));
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "view"), kinds.end()) << "the view went whole again";
}

TEST_F(RelayWorkerTest, RetriesBackOffAndStopWhenTheServiceRefusesTheLogin) {
  start();
  connect();
  relay_.reply("/api/relay/token", 502, "<html>bad gateway</html>");
  relay_.drop_socket();
  ASSERT_TRUE(next_event<RelayEvent::Disconnected>());
  ASSERT_TRUE(relay_.wait_for_requests("/api/relay/token", 3));
  // The waits so far were 50 and 100 ms, then 200 ms each: a busy loop would ask hundreds of times a
  // second. One ask may have been on its way at the start.
  const Window window = over_a_second([&] { return relay_.requests_for("/api/relay/token").size(); });
  EXPECT_LE(window.added, static_cast<std::size_t>(window.elapsed / 200ms) + 2);

  relay_.reply("/api/relay/token", 200, R"({"code":401,"message":"login expired"})");
  const auto lost = next_event<RelayEvent::LoginLost>();
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->text, "登录已过期");
  const std::size_t refused_at = relay_.requests_for("/api/relay/token").size();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(relay_.requests_for("/api/relay/token").size(), refused_at);
}

// Frames a hostile relay may send while nobody polls the events. After each case every frame has
// been handled (a ping sent after them is answered); then the events waiting and the log are read.
TEST_F(RelayWorkerTest, HostileFramesNeitherEndTheLoginNorFloodTheEventsOrTheLog) {
  struct Case {
    std::string name;
    std::vector<std::string> frames;
    // Not in the log, and no log line starts with it.
    std::string absent;
    // In the log, or in the last status.
    std::string logged;
    std::string status;
  };
  const std::string megabyte(1024 * 1024, 'f');
  std::vector<std::string> unknown(10000, json{{"type", "kind-" + std::string(1000, 'k')}}.dump());
  const std::vector<Case> cases = {
      {"an unknown type that says expired",
       {R"({"type":"auth.token.expired login expired 过期"})"},
       "",
       "",
       "relay message auth.token.expired login expired 过期"},
      {"a payload sent as a JSON string",
       {phone_request(json{{"type", "input"}, {"session_id", "x"}, {"data", "typed-secret"}}.dump(), "p")},
       "typed-secret",
       "] invalid relay payload kind=data payload=string\n",
       ""},
      {"a sender of a megabyte",
       {phone_request({{"type", "ping"}}, megabyte)},
       std::string(65, 'f'),
       "] inbound relay from=" + std::string(64, 'f') + "... ping\n",
       ""},
      {"a sender with a line break",
       {phone_request({{"type", "ping"}}, "p\n[0] forged\r")},
       "\n[0] forged",
       "] inbound relay from=p\\n[0] forged\\r ping\n",
       ""},
      {"ten thousand frames of an unknown type", unknown, "", "",
       "relay message kind-" + std::string(281, 'k') + "..."},
  };
  start();
  connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(relay_log_path(data_folder()));
    for (const auto& frame : c.frames) relay_.push_text(frame);
    EXPECT_NE(ask({{"type", "ping"}}).find("pong"), std::string::npos);

    std::vector<RelayEvent> events;
    while (auto event = handle_->events.try_receive()) events.push_back(std::move(*event));
    EXPECT_LE(events.size(), 64u);
    std::string last_status;
    for (const auto& event : events) {
      EXPECT_FALSE(std::holds_alternative<RelayEvent::LoginLost>(event.value));
      if (const auto* status = std::get_if<RelayEvent::Status>(&event.value)) last_status = status->text;
      std::visit(
          [](const auto& e) {
            if constexpr (requires { e.text; }) {
              EXPECT_LE(e.text.size(), 4 * kRelayEventTextLimit + 3);
            }
          },
          event.value);
    }
    if (!c.status.empty()) {
      EXPECT_EQ(last_status, c.status);
    }

    const std::string text = log();
    if (!c.logged.empty()) {
      EXPECT_NE(text.find(c.logged), std::string::npos) << text.substr(0, 2000);
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(text.find(c.absent), std::string::npos);
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 200u);
      EXPECT_EQ(line.front(), '[') << line;
    }
  }
}

// However the login goes, nothing opens the relay socket again until a new Connect.
TEST_F(RelayWorkerTest, AfterALogoutTheSocketClosesAndNothingReconnects) {
  struct Case {
    std::string name;
    std::function<void()> log_out;
  };
  const std::vector<Case> cases = {
      {"a Logout command", [&] { send({RelayCommand::Logout{}}); }},
      {"a bind code refused with HTTP 401",
       [&] {
         relay_.reply("/api/relay/bind-code", 401, "");
         send({RelayCommand::RequestBindCode{"business-1", handle_->device_id, "host"}});
         const auto lost = next_event<RelayEvent::LoginLost>();
         ASSERT_TRUE(lost);
         EXPECT_TRUE(lost->text.starts_with("failed to decode relay bind code")) << lost->text;
       }},
      {"a bind code refused with code 401",
       [&] {
         relay_.reply("/api/relay/bind-code", 200, R"({"code":401,"message":"bad"})");
         send({RelayCommand::RequestBindCode{"business-1", handle_->device_id, "host"}});
         ASSERT_TRUE(next_event<RelayEvent::LoginLost>());
       }},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t closes = relay_.close_frames_received();
    connect();
    c.log_out();
    EXPECT_TRUE(
        test_support::eventually([&] { return relay_.close_frames_received() == closes + 1; }, kWait));
    const std::size_t sockets = relay_.socket_count();
    const std::size_t tokens = relay_.requests_for("/api/relay/token").size();
    // Retries would come within 50 ms.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(relay_.socket_count(), sockets);
    EXPECT_EQ(relay_.requests_for("/api/relay/token").size(), tokens);
  }
}

TEST_F(RelayWorkerTest, ARelayThatClosesEachSocketAtOnceIsAskedEverMoreSlowly) {
  relay_.close_sockets_on_open();
  start({kConnectLimit, 50ms, 400ms, 10s});
  send(connect_command());
  ASSERT_TRUE(relay_.wait_for_sockets(3));
  // The waits so far were 50 and 100 ms; the next is 200 ms, then 400 ms each. Starting over at
  // 50 ms each time would open some 20 sockets a second. One socket may have been on its way at
  // the start.
  const Window window = over_a_second([&] { return relay_.socket_count(); });
  EXPECT_LE(window.added, static_cast<std::size_t>(window.elapsed / 400ms) + 3);
}

TEST_F(RelayWorkerTest, TheBackendAskingAgainDoesNotCutTheWaitShort) {
  relay_.reply("/api/relay/bind-code", 200, R"({"code":0,"data":{"bind_code":"B"}})");
  start({kConnectLimit, 20s, 20s});
  connect();
  relay_.drop_socket();
  ASSERT_TRUE(next_event<RelayEvent::Disconnected>());
  // The backend's pacing asks again every few seconds with the same login. The worker takes
  // commands in order, so once the bind code is back it has taken every Connect.
  for (int i = 0; i < 5; ++i) send(connect_command());
  send({RelayCommand::RequestBindCode{"business-1", handle_->device_id, "host"}});
  ASSERT_TRUE(next_event<RelayEvent::BindCode>());
  EXPECT_EQ(relay_.socket_count(), 1u);
  EXPECT_EQ(relay_.requests_for("/api/relay/token").size(), 1u);
}

TEST_F(RelayWorkerTest, AConnectReplacesTheOpenConnectionAndOtherCommandsLeaveItOpen) {
  relay_.reply("/api/relay/bind-code", 200, R"({"code":0,"data":{"bind_code":"B"}})");
  start();
  connect();
  send({RelayCommand::RequestBindCode{"business-1", handle_->device_id, "host"}});
  const auto bind_code = next_event<RelayEvent::BindCode>();
  ASSERT_TRUE(bind_code);
  EXPECT_EQ(bind_code->bind_code.base_url, relay_.base_url());
  EXPECT_NE(ask({{"type", "ping"}}).find("pong"), std::string::npos);

  send(connect_command());
  const auto reconnecting = next_event<RelayEvent::Status>();
  ASSERT_TRUE(reconnecting);
  EXPECT_EQ(reconnecting->text, "relay reconnecting");
  ASSERT_TRUE(next_event<RelayEvent::Ready>());
  ASSERT_TRUE(relay_.wait_for_sockets(2));
  EXPECT_TRUE(test_support::eventually([&] { return relay_.close_frames_received() == 1; }, kWait));
  EXPECT_EQ(relay_.requests_for("/api/relay/token").size(), 2u);
}

TEST_F(RelayWorkerTest, AHandshakeThatNeverCompletesTimesOutAndTheWorkerGoesOn) {
  relay_.stall_handshakes();
  start({300ms, 50ms, 200ms});
  send(connect_command());
  const auto error = next_event<RelayEvent::Error>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text, "relay connect timed out");
  relay_.reply("/api/member/captcha", 200, R"({"key":"k","img":"<svg/>"})");
  send({RelayCommand::RequestCaptcha{}});
  EXPECT_TRUE(next_event<RelayEvent::Captcha>());
}

TEST_F(RelayWorkerTest, SocketAddressesOtherThanWssOrLoopbackWsAreRefused) {
  struct Case {
    std::string ws_url;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"https://relay.example.com/ws?ticket=secret", "unsupported relay ws url scheme https"},
      {"ws://relay.example.com/ws?ticket=secret", "refusing unencrypted relay ws url"},
      {"not a url", "invalid relay ws url"},
      // A plain HTTP server where TLS is expected.
      {"wss://127.0.0.1:" + std::to_string(relay_.port()) + "/ws", "relay tls handshake failed"},
  };
  start();
  for (const auto& c : cases) {
    relay_.reply("/api/relay/token", 200,
                 json{{"code", 0},
                      {"data",
                       {{"token", "t"},
                        {"member_id", "m"},
                        {"device_id", "d"},
                        {"device_type", "host"},
                        {"qualified_device_id", "q"},
                        {"ws_url", c.ws_url}}}}
                     .dump());
    send(connect_command());
    const auto error = next_event<RelayEvent::Error>();
    ASSERT_TRUE(error) << c.ws_url;
    EXPECT_EQ(error->text.substr(0, c.error.size()), c.error);
    EXPECT_EQ(error->text.find("ticket"), std::string::npos);
  }
}

TEST_F(RelayWorkerTest, AnEmptyBaseUrlEndsTheWorkerWithOneError) {
  config_.base_url = " / ";
  start();
  const auto error = next_event<RelayEvent::Error>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text, "relay base url is empty");
  send({RelayCommand::RequestCaptcha{}});
  send(connect_command());
  // The worker has ended: its end of the event channel is gone and nothing more arrives.
  RelayEventReceiver::State state = RelayEventReceiver::State::empty;
  EXPECT_TRUE(test_support::eventually(
      [&] { return !handle_->events.try_receive(state) && state == RelayEventReceiver::State::closed; },
      kWait));
  EXPECT_TRUE(relay_.requests().empty());
}

// The workspace as a client is shown it, each window named by the create step that made it:
// sessions differ from run to run, the order and the active window must not.
struct ShownWorkspace {
  std::vector<int> order;
  std::optional<int> active;
  std::optional<int> focused;

  bool operator==(const ShownWorkspace&) const = default;
};

void PrintTo(const ShownWorkspace& shown, std::ostream* out) {
  *out << "order [";
  for (const int window : shown.order) *out << ' ' << window;
  *out << " ] active " << (shown.active ? std::to_string(*shown.active) : "none") << " focused "
       << (shown.focused ? std::to_string(*shown.focused) : "none");
}

enum class WorkspaceOp { create, focus, close };

struct WorkspaceStep {
  WorkspaceOp op;
  // The window a focus or close is for; the window a create makes.
  int window;
  std::vector<int> order;
  std::optional<int> active;
};

struct WorkspaceSequence {
  const char* name;
  std::vector<WorkspaceStep> steps;
};

// A client of the workspace: its name in failure messages, and how it gets one message's reply
// payload.
struct WorkspaceClient {
  const char* name;
  std::function<json(const json&)> ask;
};

// A `workspace` reply as shown, each window named by the create step that made it (-1: none).
ShownWorkspace shown_of(const json& workspace, const std::vector<std::string>& created) {
  const auto window_of = [&](const json& id) {
    const auto found = std::find(created.begin(), created.end(), id.get<std::string>());
    return found == created.end() ? -1 : static_cast<int>(found - created.begin());
  };
  ShownWorkspace shown;
  for (const json& window : workspace.at("windows")) {
    shown.order.push_back(window_of(window.at("session_id")));
    if (window.at("focused") == true) shown.focused = shown.order.back();
  }
  if (!workspace.at("active_session_id").is_null())
    shown.active = window_of(workspace.at("active_session_id"));
  return shown;
}

// Runs the steps taking turns between the clients, the first step through clients[first]. After
// each, the step's reply and what every client is then shown must hold the step's order and
// active window.
void check_steps(const WorkspaceSequence& sequence, const std::vector<WorkspaceClient>& clients,
                 std::size_t first) {
  std::vector<std::string> created;
  for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
    const WorkspaceStep& step = sequence.steps[i];
    const WorkspaceClient& actor = clients[(first + i) % clients.size()];
    const std::string where =
        std::string(sequence.name) + ", step " + std::to_string(i + 1) + " through " + actor.name;
    json message = {{"type", "create_session"}, {"target", "shell"}};
    if (step.op != WorkspaceOp::create) {
      message = {{"type", step.op == WorkspaceOp::focus ? "focus" : "close_session"},
                 {"session_id", created.at(static_cast<std::size_t>(step.window))}};
    }
    const json reply = actor.ask(message);
    if (reply["type"] != "workspace") {
      ADD_FAILURE() << where << ": " << message.dump() << " got " << reply.dump();
      return;
    }
    const json& workspace = reply["workspace"];
    if (step.op == WorkspaceOp::create && !workspace.at("active_session_id").is_null()) {
      created.push_back(workspace["active_session_id"]);
    }
    const ShownWorkspace expected{step.order, step.active, step.active};
    EXPECT_EQ(shown_of(workspace, created), expected) << where;
    for (const WorkspaceClient& client : clients) {
      const json view = client.ask({{"type", "workspace"}});
      if (view["type"] != "workspace") {
        ADD_FAILURE() << where << ", then asked through " << client.name << ": got " << view.dump();
        return;
      }
      EXPECT_EQ(shown_of(view["workspace"], created), expected)
          << where << ", then shown through " << client.name;
    }
  }
}

using enum WorkspaceOp;

const std::vector<WorkspaceSequence> kWorkspaceSequences = {
    {"create, create, focus, close the active one, close the last",
     {{create, 0, {0}, 0},
      {create, 1, {0, 1}, 1},
      {focus, 0, {0, 1}, 0},
      {close, 0, {1}, 1},
      {close, 1, {}, std::nullopt}}},
    {"a closed active window passes to the first that remains",
     {{create, 0, {0}, 0},
      {create, 1, {0, 1}, 1},
      {create, 2, {0, 1, 2}, 2},
      {focus, 1, {0, 1, 2}, 1},
      {close, 1, {0, 2}, 0},
      {close, 0, {2}, 2}}},
    {"closing another window keeps the active one; a closed window is no longer focused",
     {{create, 0, {0}, 0}, {create, 1, {0, 1}, 1}, {close, 0, {1}, 1}, {focus, 0, {1}, 1}}},
};

// A phone through the relay and a page over /ws change one workspace in turn, and both are shown
// the same order and active window after each step.
TEST_F(RelayWorkerTest, TheRelayAndWsShowTheSameWorkspaceAfterEachStep) {
  test_support::StartedGateway gateway;
  workspace_ = gateway.workspace_handle();
  start();
  connect();
  test_support::WsTestClient page(gateway.port());
  ASSERT_EQ(page.read_json()["type"], "workspace");
  const std::vector<WorkspaceClient> clients = {
      {"/ws", [&](const json& message) { return page.ask(message); }},
      {"the relay", [&](const json& message) { return json::parse(ask(message))["payload"]; }},
  };

  for (const auto& sequence : kWorkspaceSequences) {
    // Each step once through each transport.
    for (std::size_t first = 0; first < clients.size(); ++first) {
      SCOPED_TRACE(std::string("first step through ") + clients[first].name);
      check_steps(sequence, clients, first);
      // Each run starts from an empty workspace: a view drops the ended sessions' windows.
      ASSERT_TRUE(gateway.registry().close_all_sessions().ok());
    }
  }
}

}  // namespace
}  // namespace brovanthe
