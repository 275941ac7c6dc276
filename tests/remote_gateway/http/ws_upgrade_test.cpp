/*
 * Sends handshake requests to /ws and checks the status, body and headers of the answers. A set of
 * valid headers serves as the base, and two helpers change or drop one entry in a copy of it, so
 * that a refusal can be put down to a single difference. Where the upgrade is let through, the
 * tests read either the first message or the bare header of the 101.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote_gateway/ws_gateway_fixture.h"

namespace brovanthe {
namespace {

using test_support::Headers;
using test_support::TestClient;
using test_support::WsTestClient;
namespace http = test_support::http;

class WsUpgradeTest : public test_support::WsGatewayTest {};

const Headers kValidUpgrade = {{"Connection", "Upgrade"},
                               {"Upgrade", "websocket"},
                               {"Sec-WebSocket-Version", "13"},
                               {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};

// Works on its own copy, so kValidUpgrade stays as it is. Only an entry already there is changed:
// a name that is not in the list, or is written in another case, leaves the headers valid.
Headers with(Headers headers, const std::string& name, const std::string& value) {
  for (auto& [header, current] : headers) {
    if (header == name) current = value;
  }
  return headers;
}

// The name is compared exactly, so one written in another case removes nothing.
Headers without(Headers headers, const std::string& name) {
  std::erase_if(headers, [&](const auto& header) { return header.first == name; });
  return headers;
}

TEST_F(WsUpgradeTest, RequestsThatAreNoUpgradeAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    http::verb method;
    Headers headers;
    unsigned status;
    std::string body;
  };
  // The plain GET lacks all four headers and is told only of Connection, so that one is checked
  // before the others. The POST carries valid headers and fails by its method alone, with an empty
  // body.
  const std::vector<Case> cases = {
      {"plain GET", http::verb::get, {}, 400, "Connection header did not include 'upgrade'"},
      {"connection keep-alive", http::verb::get, with(kValidUpgrade, "Connection", "keep-alive"), 400,
       "Connection header did not include 'upgrade'"},
      {"upgrade h2c", http::verb::get, with(kValidUpgrade, "Upgrade", "h2c"), 400,
       "`Upgrade` header did not include 'websocket'"},
      {"no upgrade header", http::verb::get, without(kValidUpgrade, "Upgrade"), 400,
       "`Upgrade` header did not include 'websocket'"},
      {"version 8", http::verb::get, with(kValidUpgrade, "Sec-WebSocket-Version", "8"), 400,
       "`Sec-WebSocket-Version` header did not include '13'"},
      {"no version", http::verb::get, without(kValidUpgrade, "Sec-WebSocket-Version"), 400,
       "`Sec-WebSocket-Version` header did not include '13'"},
      {"no key", http::verb::get, without(kValidUpgrade, "Sec-WebSocket-Key"), 400,
       "`Sec-WebSocket-Key` header missing"},
      {"POST", http::verb::post, kValidUpgrade, 405, ""},
  };
  for (const auto& c : cases) {
    // A connection for each case, so that one closed after a refusal cannot spoil the next.
    TestClient client(port());
    const auto reply = client.send(c.method, "/ws", c.headers);
    EXPECT_EQ(reply.result_int(), c.status) << c.name;
    EXPECT_EQ(reply.body(), c.body) << c.name;
    if (c.status == 400) {
      EXPECT_EQ(test_support::header_of(reply, "Content-Type"), "text/plain; charset=utf-8") << c.name;
    }
  }
}

// HEAD reaches the route (it answers GET), but only GET upgrades; the answer has no body.
TEST_F(WsUpgradeTest, HeadIsRefusedWith405) {
  TestClient client(port());
  const auto reply = client.send(http::verb::head, "/ws", kValidUpgrade);
  EXPECT_EQ(reply.result_int(), 405);
  // The length is that of the refusal's text, 28 characters, though HEAD gets no body. This text
  // comes from the route, unlike the empty answer to a POST.
  EXPECT_EQ(test_support::header_of(reply, "Content-Length"),
            std::to_string(std::string("Request method must be `GET`").size()));
}

TEST_F(WsUpgradeTest, Http10CannotBeUpgraded) {
  TestClient client(port());
  auto request = client.request(http::verb::get, "/ws", kValidUpgrade, std::nullopt);
  // Beast keeps the version as a number, 10 for HTTP/1.0 and 11 for HTTP/1.1. It is set after the
  // request is built and before it is written, so nothing else differs from a valid upgrade.
  request.version(10);
  client.write(request);
  const auto reply = client.read();
  EXPECT_EQ(reply.result_int(), 426);
  EXPECT_EQ(reply.body(), "WebSocket request couldn't be upgraded since no upgrade state was present");
}

TEST_F(WsUpgradeTest, OriginGuardAppliesToTheUpgrade) {
  struct Case {
    const char* name;
    Headers headers;
    unsigned status;
  };
  const std::vector<Case> cases = {
      {"foreign origin", {{"Origin", "http://evil.example"}}, 403},
      {"rebound host name", {{"Host", "evil.example"}}, 403},
  };
  for (const auto& c : cases) {
    TestClient client(port());
    Headers headers = kValidUpgrade;
    // The case's header is added to a valid upgrade, so the 403 can only be due to the origin or
    // the host name.
    headers.insert(headers.end(), c.headers.begin(), c.headers.end());
    const auto reply = client.send(http::verb::get, "/ws", headers);
    EXPECT_EQ(reply.result_int(), c.status) << c.name;
    EXPECT_EQ(reply.body(), R"({"error":"origin not allowed"})") << c.name;
  }
  // The gateway's own origin passes and gets the CORS header on its 101.
  WsTestClient own(port(), {{"Origin", "http://127.0.0.1:" + std::to_string(port())}});
  // A message can be read only once the upgrade has succeeded, so this also proves the 101.
  EXPECT_EQ(own.read_json()["type"], "workspace");
}

TEST_F(WsUpgradeTest, UpgradeAnswerCarriesTheCorsHeader) {
  TestClient client(port());
  client.write(client.request(http::verb::get, "/ws", kValidUpgrade, std::nullopt));
  http::response_parser<http::empty_body> parser;
  // Only the header is read, because what follows a 101 on the connection is WebSocket frames and
  // no HTTP body. Frames that came along with it may be left in the client's buffer.
  http::read_header(client.socket(), client.buffer(), parser);
  EXPECT_EQ(parser.get().result_int(), 101);
  // The protocol derives this value from the Sec-WebSocket-Key sent, so it belongs to the key in
  // kValidUpgrade and the two must be changed together.
  EXPECT_EQ(parser.get()["Sec-WebSocket-Accept"], "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(parser.get()["Access-Control-Allow-Origin"], "*");
}

}  // namespace
}  // namespace brovanthe
