/*
 * Follows WebSocket connections to their end: by a protocol error, by the peer leaving, or by the
 * release of the gateway. The client side shows the replies and close codes, while captured log
 * lines show how the gateway judged the end, which a departed client can no longer observe. Other
 * tests check that sessions outlive their socket and that the desktop side hears of a session only
 * when its creation succeeded.
 */
#include <gtest/gtest.h>

#include <boost/asio/write.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/log_targets.h"
#include "remote_gateway/ws/ws_session.h"
#include "remote_gateway/ws_gateway_fixture.h"
#include "test_support/eventually.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::LogCapture;
using test_support::TempDir;
using test_support::WsTestClient;

// Waits (bounded: 10 s) for the gateway to log `message`.
bool logged(const LogCapture& log, const std::string& message) {
  // Polls, because the gateway may log the line only after the client's own call has returned.
  return test_support::eventually([&] { return log.contains(message); }, std::chrono::seconds(10));
}

class WsConnectionTest : public test_support::WsGatewayTest {};

TEST_F(WsConnectionTest, ReceiveErrorsEndOnlyThatConnection) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"message over 64 MiB", std::string(kMaxWsMessageBytes + 1, 'a')},
      {"text that is not UTF-8", "{\"type\":\"ping\",\"x\":\"\xff\"}"},
  };
  // Stays connected through all the cases, so each ping also proves that the refusals before it
  // left this connection alone.
  auto bystander = open_client();
  for (const auto& c : cases) {
    // A new capture for each case, so that a line logged for the previous one cannot satisfy the
    // wait below.
    LogCapture log(log_targets::kRemoteGateway);
    auto client = open_client();
    boost::system::error_code ignored;
    client.stream().text(true);
    client.stream().write(boost::asio::buffer(c.text), ignored);  // may fail: the gateway stops reading
    EXPECT_TRUE(client.read_until_closed()) << c.name;
    EXPECT_TRUE(logged(log, "websocket peer broke the protocol: ")) << c.name;
    EXPECT_FALSE(log.contains("websocket receive error: ")) << c.name << ": the peer's fault, not ours";
    EXPECT_EQ(bystander.ask({{"type", "ping"}})["message"], "pong") << c.name;
  }
}

// Every ordinary way a peer goes away ends its session quietly: a closed tab sends a close frame
// and may drop the socket before the answer (the gateway then finds it reset or no longer
// connected), a reloaded page drops it without one, often with a reset.
TEST_F(WsConnectionTest, APeerThatLeavesEndsItsSessionWithoutAnError) {
  struct Case {
    const char* name;
    // A plain function pointer is enough: the lambdas capture nothing and get the client as an
    // argument.
    void (*leave)(WsTestClient& client);
  };
  const Case cases[] = {
      {"close frame, answer awaited",
       [](WsTestClient& client) { client.stream().close(boost::beast::websocket::close_code::going_away); }},
      {"close frame, then a reset at once",
       [](WsTestClient& client) {
         // Masked with a zero key: the payload is the code 1001 as it stands.
         const unsigned char close_frame[] = {0x88, 0x82, 0, 0, 0, 0, 0x03, 0xe9};
         // Writes below the WebSocket stream, whose own close would wait for the gateway's answer.
         // 0x88 is a final close frame, 0x82 a masked payload of two bytes, and 0x03e9 is 1001,
         // going away.
         auto& socket = client.stream().next_layer();
         boost::asio::write(socket, boost::asio::buffer(close_frame));
         // With linger on and a timeout of zero, close drops the connection with a reset instead
         // of the usual orderly shutdown.
         socket.set_option(boost::asio::socket_base::linger(true, 0));
         socket.close();
       }},
      {"socket closed", [](WsTestClient& client) { client.stream().next_layer().close(); }},
      {"socket reset",
       [](WsTestClient& client) {
         auto& socket = client.stream().next_layer();
         socket.set_option(boost::asio::socket_base::linger(true, 0));
         socket.close();
       }},
  };
  for (const Case& c : cases) {
    LogCapture log(log_targets::kRemoteGateway, spdlog::level::debug);
    {
      auto client = open_client();
      // The answered ping proves that the session is running before the peer leaves; otherwise the
      // case could end during the handshake.
      EXPECT_EQ(client.ask({{"type", "ping"}})["message"], "pong") << c.name;
      c.leave(client);
    }
    // This wait must come before the loop: until the session has ended, a missing error line would
    // prove nothing.
    EXPECT_TRUE(logged(log, "websocket session ended: ")) << c.name;
    for (const std::string& message : log.messages()) {
      EXPECT_FALSE(message.starts_with("websocket receive error: ") ||
                   message.starts_with("websocket peer broke the protocol: "))
          << c.name << ": " << message;
    }
  }
}

TEST_F(WsConnectionTest, AMessageOfExactly64MiBIsRead) {
  auto client = open_client();
  std::string text = R"({"type":"ping","pad":")";
  // Fills up to the limit, leaving 2 bytes for the closing quote and brace. The opening part has
  // 22 bytes, so with 67108864 allowed the padding is 67108840.
  text += std::string(kMaxWsMessageBytes - text.size() - 2, 'a') + "\"}";
  ASSERT_EQ(text.size(), kMaxWsMessageBytes);
  client.send_text(text);
  EXPECT_EQ(client.read_text(), R"({"type":"ack","message":"pong"})");
}

TEST_F(WsConnectionTest, ClosingTheSocketKeepsItsSessions) {
  TempDir folder;
  {
    auto client = open_client();
    create_shell(client, folder.path().string());
    client.stream().close(boost::beast::websocket::close_code::normal);
  }
  // Asks over a second connection, since the first is closed; the one session listed must be the
  // one created there.
  auto other = open_client();
  EXPECT_EQ(other.ask({{"type", "list_sessions"}})["sessions"].size(), 1u);
}

TEST_F(WsConnectionTest, ReleasingTheGatewaySaysGoingAwayToOpenSockets) {
  auto client = open_client();
  auto listening = open_client();
  // Beast answers a close frame only while the client is reading, so this client reads on another
  // thread while the release below blocks the test's own.
  std::future<boost::system::error_code> answered =
      std::async(std::launch::async, [&listening] { return listening.read_until_closed(); });
  LogCapture log(log_targets::kRemoteGateway);
  release_gateway();  // returns although one client never answers
  // This error code means that the closing handshake was completed, not that the connection merely
  // broke.
  EXPECT_EQ(answered.get(), boost::beast::websocket::error::closed);
  EXPECT_EQ(listening.stream().reason().code, boost::beast::websocket::close_code::going_away);
  // Only now does the silent client read; the close frame sent during the release was still
  // waiting in its socket.
  EXPECT_TRUE(client.read_until_closed());
  EXPECT_EQ(client.stream().reason().code, boost::beast::websocket::close_code::going_away);
  EXPECT_FALSE(log.contains("websocket receive error: "));
}

// Records what the WebSocket session tells the desktop; nothing else is used.
class RecordingDesktop : public DesktopHistory {
 public:
  // Returns a copy made under the lock, so the caller can inspect it while the gateway may still
  // be adding sessions.
  std::vector<SessionInfo> created() const {
    std::lock_guard lock(mutex_);
    return created_;
  }

  void session_created(const SessionInfo& session) override {
    std::lock_guard lock(mutex_);
    created_.push_back(session);
  }
  Result<DesktopActionResult> open_history(DesktopOpenHistoryRequest) override { return unused(); }
  Result<DesktopActionResult> delete_history(DesktopDeleteHistoryRequest) override { return unused(); }
  Result<DesktopActionResult> pick_dir(DesktopPickRequest) override { return unused(); }

 private:
  static Error unused() { return Error("not used by the WebSocket session"); }

  mutable std::mutex mutex_;
  std::vector<SessionInfo> created_;
};

class WsDesktopTest : public test_support::WsGatewayTest {
 protected:
  // The base class is constructed before any ordinary member, so the recorder has to be static to
  // exist when it is handed over here.
  WsDesktopTest()
      : WsGatewayTest(DesktopIntegration{.status = nullptr,
                                         .history = desktop_,
                                         .relay = nullptr,
                                         .account = nullptr,
                                         .upgrade = nullptr,
                                         .games = nullptr}) {}
  // Built before the fixture's base, which hands it to the gateway.
  static inline std::shared_ptr<RecordingDesktop> desktop_;
  // GoogleTest runs this once, before the first fixture of the suite is constructed. The recorder
  // is therefore shared: a further test in this suite would also see the sessions recorded
  // earlier.
  static void SetUpTestSuite() { desktop_ = std::make_shared<RecordingDesktop>(); }
  static void TearDownTestSuite() { desktop_.reset(); }
};

TEST_F(WsDesktopTest, CreatedSessionIsReportedToTheDesktopOnlyOnSuccess) {
  TempDir folder;
  auto client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  // The folder does not exist, so this creation fails. Its reply is awaited before the records are
  // read, and the single entry must belong to the first request.
  client.ask(create_message((folder.path() / "gone").string()));
  const auto created = desktop_->created();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].id.to_string(), id);
  // The temporary path may lead through symbolic links, so the comparison uses its resolved form.
  EXPECT_EQ(created[0].cwd, std::filesystem::canonical(folder.path()).string());
}

}  // namespace
}  // namespace brovanthe
