/*
 * Opens real WebSocket connections to a gateway run by the fixture and checks what each way of
 * ending one leaves behind: the error or close code the client reads, the gateway's log, and what
 * other connections still find. The log capture is set up before the event under test, so the
 * lines it looks for or rules out belong to that event. A second suite hands the gateway a desktop
 * that keeps a record, then compares that record with the replies sent to the client.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log_targets.h"
#include "remote_gateway/ws_gateway_fixture.h"
#include "remote_gateway/ws_session.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::LogCapture;
using test_support::TempDir;
using test_support::WsTestClient;

// Waits (bounded: 10 s) for the gateway to log `message`.
bool logged(const LogCapture& log, const std::string& message) {
  // Polled, because the client can see its connection end before the gateway has written the line.
  return test_support::eventually([&] { return log.contains(message); }, std::chrono::seconds(10));
}

class WsConnectionTest : public test_support::WsGatewayTest {};

TEST_F(WsConnectionTest, ReceiveErrorsEndOnlyThatConnection) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The first text is one byte over the limit. The second is short and shaped like a valid ping,
  // but its lone 0xff byte can't occur in UTF-8, so only the encoding is at fault.
  const std::vector<Case> cases = {
      {"message over 64 MiB", std::string(kMaxWsMessageBytes + 1, 'a')},
      {"text that is not UTF-8", "{\"type\":\"ping\",\"x\":\"\xff\"}"},
  };
  // Stays open through both cases: its pong after each failure shows that the gateway and its
  // other connections outlived it.
  auto bystander = open_client();
  for (const auto& c : cases) {
    LogCapture log(log_targets::kRemoteGateway);
    auto client = open_client();
    boost::system::error_code ignored;
    client.stream().text(true);
    client.stream().write(boost::asio::buffer(c.text), ignored);  // may fail: the gateway stops reading
    // Any failure will do, a close frame as well as a reset: closing a TCP socket with unread
    // bytes in it can reach the peer as a reset.
    EXPECT_TRUE(client.read_until_closed()) << c.name;
    EXPECT_TRUE(logged(log, "websocket receive error: ")) << c.name;
    EXPECT_EQ(bystander.ask({{"type", "ping"}})["message"], "pong") << c.name;
  }
}

// A reloaded page drops its socket without a close frame, often with a reset: no error to log.
TEST_F(WsConnectionTest, APeerLeavingWithoutACloseFrameIsNoError) {
  struct Case {
    const char* name;
    bool reset;
  };
  for (const Case c : {Case{"closed", false}, Case{"reset", true}}) {
    LogCapture log(log_targets::kRemoteGateway);
    {
      auto client = open_client();
      EXPECT_EQ(client.ask({{"type", "ping"}})["message"], "pong") << c.name;
      // Closing the TCP socket beneath the WebSocket stream skips the closing handshake, so the
      // gateway gets no close frame.
      auto& socket = client.stream().next_layer();
      // Linger with a zero timeout turns close() into a reset; without it the peer sees an
      // ordinary end of stream.
      if (c.reset) socket.set_option(boost::asio::socket_base::linger(true, 0));
      socket.close();
    }
    // Time for the gateway's read to see the end; an error would be logged at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(log.contains("websocket receive error: "))
        << c.name << ": " << fmt::format("{}", fmt::join(log.messages(), "\n"));
  }
}

TEST_F(WsConnectionTest, AMessageOfExactly64MiBIsRead) {
  auto client = open_client();
  std::string text = R"({"type":"ping","pad":")";
  // The 2 leaves room for the closing quote and brace. The opening is 22 bytes long, so at
  // 67108864 bytes the padding is 67108864 - 22 - 2 = 67108840 letters.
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
    // close() returns after the gateway has answered the close frame, so the second client asks
    // only once this connection has ended.
    client.stream().close(boost::beast::websocket::close_code::normal);
  }
  auto other = open_client();
  EXPECT_EQ(other.ask({{"type", "list_sessions"}})["sessions"].size(), 1u);
}

TEST_F(WsConnectionTest, ReleasingTheGatewaySaysGoingAwayToOpenSockets) {
  auto client = open_client();
  auto listening = open_client();
  // Beast answers a close frame only from inside a read, so this thread keeps one going. The other
  // client doesn't read until the gateway has been released.
  std::future<boost::system::error_code> answered =
      std::async(std::launch::async, [&listening] { return listening.read_until_closed(); });
  LogCapture log(log_targets::kRemoteGateway);
  release_gateway();  // returns although one client never answers
  // get() also waits for the reading thread to finish, which must come before this thread touches
  // the same stream.
  EXPECT_EQ(answered.get(), boost::beast::websocket::error::closed);
  EXPECT_EQ(listening.stream().reason().code, boost::beast::websocket::close_code::going_away);
  // The close frame is already waiting in this socket's receive buffer, so even a late read finds
  // its code.
  EXPECT_TRUE(client.read_until_closed());
  EXPECT_EQ(client.stream().reason().code, boost::beast::websocket::close_code::going_away);
  EXPECT_FALSE(log.contains("websocket receive error: "));
}

// Records what the WebSocket session tells the desktop; nothing else is used.
class RecordingDesktop : public DesktopHistory {
 public:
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

  // Guards created_ between the gateway's calls and the test's reads. created() returns a copy, so
  // the caller can look through it without the lock.
  mutable std::mutex mutex_;
  std::vector<SessionInfo> created_;
};

class WsDesktopTest : public test_support::WsGatewayTest {
 protected:
  // Bases are constructed before members, so an ordinary member couldn't be passed on here. The
  // static pointer is already set, because SetUpTestSuite() runs before the suite's first fixture
  // is built.
  WsDesktopTest() : WsGatewayTest(DesktopIntegration{.history = desktop_}) {}
  // Built before the fixture's base, which hands it to the gateway.
  static inline std::shared_ptr<RecordingDesktop> desktop_;
  // One recorder serves the whole suite, so a further test here would also see the sessions
  // recorded by earlier ones.
  static void SetUpTestSuite() { desktop_ = std::make_shared<RecordingDesktop>(); }
  static void TearDownTestSuite() { desktop_.reset(); }
};

TEST_F(WsDesktopTest, CreatedSessionIsReportedToTheDesktopOnlyOnSuccess) {
  TempDir folder;
  auto client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  // The folder "gone" is never created, so this request can't start a shell. ask() waits for the
  // reply, so the attempt is over before the record is read.
  client.ask(create_message((folder.path() / "gone").string()));
  const auto created = desktop_->created();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].id.to_string(), id);
  // The recorded folder has its symbolic links resolved, so the expected path is resolved too;
  // they would differ if the temporary folder lay behind a link.
  EXPECT_EQ(created[0].cwd, std::filesystem::canonical(folder.path()).string());
}

}  // namespace
}  // namespace brovanthe
