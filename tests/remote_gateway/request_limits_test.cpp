/*
 * Writes raw request heads to a running gateway and checks the status of the answer and whether
 * the connection stays open after it. Working on the bare socket lets a case send a head that is
 * oversized, contradictory or followed by no body at all. Every case opens its own connection, so
 * a close by the gateway cannot disturb the next one.
 */
#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <string>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/body_refusal.h"
#include "remote_gateway/http/gateway_routes.h"

namespace brovanthe {
namespace {

using test_support::RunningGateway;
using test_support::TestClient;

TEST(RequestLimitsTest, HeadsTheGatewayWillNotServeAreRefusedInWords) {
  RunningGateway gateway(build_gateway_router(GatewayState{}));
  // One byte past the limit, the smallest declared length that must be refused.
  const std::string over_limit_length = std::to_string(kMaxJsonBodyBytes + 1);
  struct Case {
    const char* name;
    std::string head;
    unsigned status;
    bool closes;
  };
  const Case cases[] = {
      {"head over the limit",
       "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + std::string(20000, 'p'), 431, true},
      {"two Host headers", "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1", 400, false},
      // Only the head is sent: the answer must not wait for the body.
      {"body declared over the limit",
       "POST /api/desktop/pick-dir HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
       "Content-Length: " +
           over_limit_length,
       413, true},
      {"refused route with a long body",
       "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + over_limit_length, 404, true},
  };
  for (const auto& c : cases) {
    TestClient client(gateway.port());
    // Ends the last header line and then the head, which is why the cases stop without a line
    // break.
    boost::asio::write(client.socket(), boost::asio::buffer(c.head + "\r\n\r\n"));
    const auto reply = client.read();
    EXPECT_EQ(reply.result_int(), c.status) << c.name;
    EXPECT_EQ(reply.keep_alive(), !c.closes) << c.name;
    if (c.closes) {
      EXPECT_TRUE(client.closed_by_server()) << c.name;
    }
  }
}

}  // namespace
}  // namespace brovanthe
