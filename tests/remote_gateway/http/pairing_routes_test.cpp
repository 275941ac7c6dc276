/*
 * Checks the pairing offer in the health reply and the decisions of the pairing route, on gateways
 * started with the configs the cases need. Each health call makes a new device id and token, while
 * the instance id stays the same for as long as one gateway runs. A pairing request that can be
 * read gets 200 whether it is accepted or not, with the verdict in the JSON body; an unreadable
 * one gets an error status and plain text.
 */
#include "remote_gateway/http/pairing_routes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/started_gateway.h"

namespace brovanthe {
namespace {

using test_support::HttpReply;
using test_support::StartedGateway;
using test_support::TestClient;
namespace http = test_support::http;

const test_support::Headers kJson = {{"Content-Type", "application/json"}};

// Builds a request that parses, leaving only the origin and the device id to the caller. Without
// an origin the key is left out, not set to null, which is what the "missing origin" case relies
// on.
std::string pairing_request(std::optional<std::string> origin, std::string device_id = "dev-1") {
  nlohmann::json controller = {
      {"binding", {{"device_id", device_id}, {"display_name", "p"}, {"platform", "ios_swift"}}},
      {"mode", "control"}};
  if (origin) controller["origin"] = *origin;
  return nlohmann::json{
      {"terminal_target", "codex"}, {"requested_mode", "observe"}, {"controller", controller}}
      .dump();
}

TEST(PairingRoutesTest, EveryHealthCallIssuesANewDeviceAndToken) {
  GatewayConfig config;
  config.public_base_url = "https://gw.example";
  StartedGateway gateway({}, config);
  TestClient client(gateway.port());

  std::set<std::string> devices;
  std::set<std::string> tokens;
  for (int i = 0; i < 2; ++i) {
    const HttpReply reply = client.send(http::verb::get, "/api/health");
    ASSERT_EQ(reply.result_int(), 200);
    const auto info = nlohmann::json::parse(reply.body());
    // The address as configured: port 0 asks the system for a free port, and the reply keeps the 0
    // instead of showing the port that was bound.
    EXPECT_EQ(info["listen"], "127.0.0.1:0");
    EXPECT_EQ(info["public_url"], "https://gw.example");
    EXPECT_EQ(info["remote_enabled"], true);
    EXPECT_EQ(info["active_controllers"], 0);
    // The id of this start, the same in every reply.
    EXPECT_EQ(info["instance_id"], gateway.handle().info().instance_id);
    const std::string url = info["pairing"]["pairing_url"];
    const std::string token = info["pairing"]["token"];
    const std::string prefix = "https://gw.example/control?device_id=";
    // Stops the test on a wrong prefix, since substr below throws if its start lies past the end
    // of the string.
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    // Cuts out 36 characters, the length of a UUID in text form. The next check rebuilds the whole
    // URL from its parts, so an id of another length or an extra parameter would fail there.
    const std::string device = url.substr(prefix.size(), 36);
    EXPECT_EQ(url, prefix + device + "&token=" + token);
    // The token begins with its own device id, so a token paired with another offer's device would
    // fail here.
    EXPECT_TRUE(token.starts_with(device + "-"));
    EXPECT_EQ(info["pairing"]["qr_payload"], url);
    devices.insert(device);
    tokens.insert(token);
  }
  // A set drops duplicates, so two entries after two calls mean that no value was repeated.
  EXPECT_EQ(devices.size(), 2u);
  EXPECT_EQ(tokens.size(), 2u);
  // The handle keeps the offer made at start.
  EXPECT_TRUE(gateway.handle().info().pairing.pairing_url.starts_with("https://gw.example/control?"));
}

TEST(PairingRoutesTest, EachStartHasItsOwnInstanceId) {
  // Both gateways run at the same time in one process, so the id has to belong to the start and
  // not to the process.
  StartedGateway first;
  StartedGateway second;
  const std::string id = first.handle().info().instance_id;
  EXPECT_EQ(id.size(), 36u) << id;
  EXPECT_NE(id, second.handle().info().instance_id);
}

TEST(PairingRoutesTest, DecisionTable) {
  struct Case {
    const char* name;
    std::vector<OriginRule> rules;
    std::size_t max_active_controllers;
    std::optional<std::string> origin;
    std::string reply;
  };
  const std::vector<OriginRule> exact = {OriginRule::exact("http://localhost")};
  const std::vector<OriginRule> with_any = {OriginRule::exact("http://a"), OriginRule::any()};
  const std::string accepted = R"({"accepted":true,"session_id":"dev-1","reason":null})";
  // The limit-zero row has rules that admit any origin, so only the limit can refuse it. An
  // accepted request gets its own device id, "dev-1", back as session_id; a refused one gets an
  // empty string. Letter case and a trailing slash both count in an origin here.
  const Case cases[] = {
      {"limit zero", with_any, 0, std::nullopt,
       R"({"accepted":false,"session_id":"","reason":"controller limit reached"})"},
      {"any rule, no origin", with_any, 1, std::nullopt, accepted},
      {"exact match", exact, 1, "http://localhost", accepted},
      {"no origin", exact, 1, std::nullopt,
       R"({"accepted":false,"session_id":"","reason":"missing origin"})"},
      {"case differs", exact, 1, "http://LOCALHOST",
       R"({"accepted":false,"session_id":"","reason":"origin not allowed"})"},
      {"trailing slash", exact, 1, "http://localhost/",
       R"({"accepted":false,"session_id":"","reason":"origin not allowed"})"},
  };
  for (const auto& c : cases) {
    GatewayConfig config;
    config.cors_origins = c.rules;
    config.max_active_controllers = c.max_active_controllers;
    StartedGateway gateway({}, config);
    TestClient client(gateway.port());
    // The same request twice gets the same answer: nothing is remembered.
    for (int i = 0; i < 2; ++i) {
      // With a limit of 1 the second request must be accepted as well, so accepting the first has
      // used up no place.
      const HttpReply reply = client.send(http::verb::post, "/api/pair", kJson, pairing_request(c.origin));
      EXPECT_EQ(reply.result_int(), 200) << c.name;
      EXPECT_EQ(reply.body(), c.reply) << c.name;
    }
  }
}

TEST(PairingRoutesTest, UnreadableRequestsAreRefusedWithoutADecision) {
  StartedGateway gateway;
  TestClient client(gateway.port());
  struct Case {
    const char* name;
    test_support::Headers headers;
    std::string body;
    unsigned status;
  };
  // The first body is valid, so the absent header alone causes the 415. JSON cut off in the middle
  // gives 400, while complete JSON with an unknown platform or no controller gives 422.
  const Case cases[] = {
      {"no content type", {}, pairing_request(std::nullopt), 415},
      {"malformed", kJson, "{\"terminal_target\":", 400},
      {"unknown platform", kJson,
       R"({"terminal_target":"shell","requested_mode":"observe","controller":{"binding":)"
       R"({"device_id":"d","display_name":"p","platform":"amiga"},"mode":"control"}})",
       422},
      {"missing controller", kJson, R"({"terminal_target":"shell","requested_mode":"observe"})", 422},
  };
  for (const auto& c : cases) {
    const HttpReply reply = client.send(http::verb::post, "/api/pair", c.headers, c.body);
    EXPECT_EQ(reply.result_int(), c.status) << c.name << ": " << reply.body();
    // Plain text marks a refusal; a decision would have come as a JSON object with an "accepted"
    // field.
    EXPECT_EQ(test_support::header_of(reply, "Content-Type"), "text/plain; charset=utf-8") << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
