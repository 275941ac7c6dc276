#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "remote_gateway/ws_gateway_fixture.h"
#include "test_support/eventually.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using test_support::RunningGateway;

constexpr auto kPeerTimeout = 500ms;
constexpr auto kIdleTimeout = 600ms;

GatewayLimits limits_with(std::chrono::milliseconds peer_timeout, std::chrono::milliseconds idle_timeout) {
  GatewayLimits limits = RunningGateway::kTestLimits;
  limits.peer_timeout = peer_timeout;
  limits.websocket_idle_timeout = idle_timeout;
  return limits;
}

// The idle limit shortened so that the tests can wait it out.
class WsIdleTimeoutTest : public test_support::WsGatewayTest {
 protected:
  WsIdleTimeoutTest() : WsGatewayTest({}, limits_with(std::chrono::seconds(60), kIdleTimeout)) {}
};

// A ping comes after half the idle limit of quiet and its answer is due within the other half: long
// enough for a client on a loaded machine.
constexpr auto kAnsweredIdleTimeout = 4s;

class WsAnsweredIdleTimeoutTest : public test_support::WsGatewayTest {
 protected:
  WsAnsweredIdleTimeoutTest()
      : WsGatewayTest({}, limits_with(std::chrono::seconds(60), kAnsweredIdleTimeout)) {}
};

// The write limit shortened; pings alone would take minutes.
class WsWriteTimeoutTest : public test_support::WsGatewayTest {
 protected:
  WsWriteTimeoutTest() : WsGatewayTest({}, limits_with(kPeerTimeout, std::chrono::minutes(2))) {}
};

TEST_F(WsIdleTimeoutTest, APeerThatAnswersNoPingIsDropped) {
  auto client = open_client();
  // Reading nothing, the client answers none of the gateway's pings.
  EXPECT_TRUE(test_support::eventually([&] { return client.ended_by_gateway(); }, 10s));
}

TEST_F(WsAnsweredIdleTimeoutTest, APageThatListensStaysConnectedWhileIdle) {
  auto client = open_client();
  // Three pings answered: quiet past the idle limit.
  const auto reply = client.ask_after_pings({{"type", "ping"}}, 3, 60s);
  ASSERT_FALSE(reply.is_null()) << "the connection was dropped";
  EXPECT_EQ(reply["message"], "pong");
}

TEST_F(WsWriteTimeoutTest, AClientThatNeverReadsItsRepliesIsDropped) {
  // Uncompressed: compressed, these replies would all fit in the socket buffers.
  test_support::WsTestClient client(port(), {}, test_support::WsCompression::not_offered);
  client.read_text();
  const auto id = create_shell(client, "/");
  client.ask({{"type", "input"},
              {"session_id", id},
              {"data",
               "yes 0123456789012345678901234567890123456789012345678901234567890123456789 | "
               "head -n 600; echo do''ne\r"}});
  ASSERT_TRUE(wait_for_line(client, id, "done"));
  // Far more than the socket buffers between the two hold (some megabytes each): a reply of
  // these lines, written as runs, is about a hundred kilobytes.
  const std::string request =
      nlohmann::json{{"type", "snapshot"}, {"session_id", id}, {"line_count", 500}}.dump();
  for (int i = 0; i < 400; ++i) client.send_text(request);
  // Never reading, the client sees the gateway end the connection (FIN or
  // reset) once its writes have waited past the limit.
  EXPECT_TRUE(test_support::eventually([&] { return client.ended_by_gateway(); }, std::chrono::seconds(60)));
}

}  // namespace
}  // namespace brovanthe
