#include <gtest/gtest.h>

#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/gateway_routes.h"
#include "remote_gateway/ws_test_client.h"
#include "test_support/eventually.h"

namespace brovanthe {
namespace {

using test_support::RunningGateway;
using test_support::TestClient;
namespace http = test_support::http;

GatewayLimits limits_with_cap(std::size_t cap) {
  GatewayLimits limits = RunningGateway::kTestLimits;
  limits.max_connections = cap;
  return limits;
}

// The full route table, and a route that takes a body.
Router router_with_body_route() {
  Router router = build_gateway_router(GatewayState{});
  router.add(test_support::test_route(
      "POST", "/echo",
      [](const GatewayRequest& request, GatewayState) {
        return GatewayResponse::plain_text(200, request.body);
      },
      RequestBody::json));
  return router;
}

bool answers_health(TestClient& client) {
  return client.send(http::verb::get, "/api/health").result_int() == 200;
}

// A new connection is answered; tried again while the gateway closes it (an occupant that has just
// been answered begins to wait for its next request a moment after its answer is out).
bool a_new_connection_is_served(std::uint16_t port) {
  return test_support::eventually(
      [port] {
        try {
          TestClient client(port);
          return answers_health(client);
        } catch (const boost::system::system_error&) {
          return false;
        }
      },
      std::chrono::seconds(10));
}

void write_raw(TestClient& client, const std::string& bytes) {
  boost::asio::write(client.socket(), boost::asio::buffer(bytes));
}

// A request whose head the gateway has read (it asked for the body) and whose body is still to come.
void begin_request_with_body(TestClient& client) {
  write_raw(client,
            "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: 2\r\nExpect: 100-continue\r\n\r\n");
  http::response_parser<http::empty_body> interim;
  http::read_header(client.socket(), client.buffer(), interim);
  ASSERT_EQ(interim.get().result_int(), 100);
}

// At the cap, a connection that waits for a request head is closed to make room for a new one,
// however long it has been idle and whatever it sent before: idle sockets must not shut the health
// check out.
TEST(ConnectionCapTest, AConnectionWaitingForARequestMakesRoomForANewOne) {
  struct Case {
    const char* name;
    std::function<void(TestClient&)> occupy;
  };
  const std::vector<Case> cases = {
      {"connected, nothing sent", [](TestClient&) {}},
      {"half a request head sent",
       [](TestClient& c) { write_raw(c, "GET /api/health HTTP/1.1\r\nHost: x\r\n"); }},
      {"answered, waiting for its next request", [](TestClient& c) { EXPECT_TRUE(answers_health(c)); }},
  };
  for (const Case& c : cases) {
    RunningGateway gateway(router_with_body_route(), {}, limits_with_cap(1));
    TestClient occupant(gateway.port());
    c.occupy(occupant);
    EXPECT_TRUE(a_new_connection_is_served(gateway.port())) << c.name;
    EXPECT_TRUE(occupant.closed_by_server()) << c.name;
  }
}

// The one that has waited longest goes first; the others keep their place. One I/O thread takes
// the connections in the order they came and serves them in turn, so each one's place in the line
// follows this test's steps: with two, `latest` may be taken only after `middle` has been answered.
TEST(ConnectionCapTest, TheConnectionWaitingLongestMakesRoom) {
  GatewayLimits limits = limits_with_cap(3);
  limits.io_threads = 1;
  RunningGateway gateway(router_with_body_route(), {}, limits);
  TestClient longest(gateway.port());
  TestClient middle(gateway.port());
  TestClient latest(gateway.port());
  EXPECT_TRUE(answers_health(middle)) << "it waits anew since its answer";

  TestClient asker(gateway.port());
  EXPECT_TRUE(answers_health(asker));
  EXPECT_TRUE(longest.closed_by_server());
  TestClient second_asker(gateway.port());
  EXPECT_TRUE(answers_health(second_asker));
  EXPECT_TRUE(latest.closed_by_server());
  EXPECT_TRUE(answers_health(middle)) << "left open";
}

// A connection in the midst of a request, or a WebSocket session, is never closed to make room:
// at the cap with nothing else open, the new connection is closed instead, and is served again
// once an occupant waits for a request.
TEST(ConnectionCapTest, ConnectionsInUseKeepTheirPlaceAtTheCap) {
  RunningGateway gateway(router_with_body_route(), {}, limits_with_cap(2));
  TestClient mid_request(gateway.port());
  begin_request_with_body(mid_request);
  test_support::WsTestClient websocket(gateway.port());
  EXPECT_EQ(websocket.read_json()["type"], "workspace");

  TestClient refused(gateway.port());
  EXPECT_TRUE(refused.closed_by_server());

  write_raw(mid_request, "{}");
  const auto answer = mid_request.read();
  EXPECT_EQ(answer.result_int(), 200);
  EXPECT_EQ(answer.body(), "{}");
  EXPECT_TRUE(a_new_connection_is_served(gateway.port()));
  EXPECT_TRUE(mid_request.closed_by_server());
  EXPECT_EQ(websocket.ask({{"type", "ping"}})["message"], "pong");
}

}  // namespace
}  // namespace brovanthe
