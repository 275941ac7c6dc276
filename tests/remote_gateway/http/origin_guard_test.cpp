/*
 * Checks which pairs of Host and Origin headers the gateway serves and which it answers with 403,
 * then which origins the pairing check admits. The header tests pass a config and a table to one
 * helper, which starts a gateway and sends each row over HTTP; the pairing test calls its function
 * directly, with no server. The rules differ: the header guard ignores letter case in host names,
 * while pairing compares origins byte for byte.
 */
#include "remote_gateway/http/origin_guard.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "remote_gateway/core/pairing_origin.h"
#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/gateway_routes.h"

namespace brovanthe {
namespace {

using test_support::header_of;
using test_support::RunningGateway;
using test_support::TestClient;
namespace http = test_support::http;

struct Case {
  const char* path;
  const char* host;    // "{port}" stands for the gateway's port
  const char* origin;  // nullptr: no Origin header
  bool served;
};

// The port is known only once the gateway runs, so the tables carry a placeholder. Only the first
// one is replaced, 6 being the length of "{port}": with port 5000, "localhost:{port}" becomes
// "localhost:5000". Text without it comes back unchanged.
std::string with_port(const char* text, std::uint16_t port) {
  std::string filled = text;
  if (const auto at = filled.find("{port}"); at != std::string::npos)
    filled.replace(at, 6, std::to_string(port));
  return filled;
}

void expect_cases(const GatewayConfig& config, const std::vector<Case>& cases) {
  RunningGateway gateway(build_gateway_router({}), config);
  TestClient client(gateway.port());
  for (const auto& c : cases) {
    test_support::Headers headers = {{"Host", with_port(c.host, gateway.port())}};
    // A null pointer sends no header at all. That differs from the literal text "null", which
    // browsers send for an opaque origin and which the table expects to be refused.
    if (c.origin) headers.emplace_back("Origin", with_port(c.origin, gateway.port()));
    const std::string label =
        fmt::format("{} Host={} Origin={}", c.path, c.host, c.origin ? c.origin : "<none>");
    const auto reply = client.send(http::verb::get, c.path, headers);
    // Served means only that the guard let the request pass. The route may still answer with some
    // other error, so any status but 403 counts.
    if (c.served) {
      EXPECT_NE(reply.result_int(), 403) << label;
    } else {
      EXPECT_EQ(reply.result_int(), 403) << label;
      EXPECT_EQ(reply.body(), R"({"error":"origin not allowed"})") << label;
      EXPECT_EQ(header_of(reply, "Content-Type"), "application/json") << label;
    }
  }
}

TEST(OriginGuardTest, HostAndOriginMustBeTheGatewaysOwnOrConfigured) {
  GatewayConfig config;
  // The capital letter and the trailing slash are both absent from the rows below, so the URL must
  // be normalized before "studio.lan:48080" can match it.
  config.public_base_url = "http://Studio.lan:48080/";
  config.cors_origins = {OriginRule::exact("capacitor://localhost")};
  expect_cases(config,
               {
                   {"/api/health", "127.0.0.1:{port}", nullptr, true},
                   {"/api/health", "localhost:{port}", nullptr, true},
                   {"/api/health", "LocalHost", nullptr, true},
                   {"/api/health", "[::1]:{port}", nullptr, true},
                   {"/api/health", "192.168.1.7:{port}", nullptr, true},
                   {"/api/health", "studio.lan:48080", nullptr, true},
                   {"/api/health", "evil.example:{port}", nullptr, false},
                   {"/api/health", "127.0.0.1.evil.example", nullptr, false},
                   {"/api/health", "[::1", nullptr, false},
                   {"/api/health", "127.0.0.1:{port}", "http://127.0.0.1:{port}", true},
                   {"/api/health", "127.0.0.1:{port}", "https://127.0.0.1:{port}", true},
                   {"/api/health", "studio.lan:48080", "http://studio.lan:48080", true},
                   {"/api/health", "127.0.0.1:{port}", "http://studio.lan:48080", true},
                   {"/api/health", "127.0.0.1:{port}", "capacitor://localhost", true},
                   {"/api/health", "127.0.0.1:{port}", "http://evil.example", false},
                   {"/api/health", "127.0.0.1:{port}", "http://localhost:{port}", false},
                   {"/api/health", "127.0.0.1:{port}", "http://127.0.0.1", false},
                   {"/api/health", "127.0.0.1:{port}", "null", false},
                   {"/api/health", "evil.example:{port}", "http://evil.example:{port}", false},
                   {"/api/desktop/state", "127.0.0.1:{port}", "http://evil.example", false},
                   {"/api/nowhere", "127.0.0.1:{port}", "http://evil.example", false},
                   {"/ws", "127.0.0.1:{port}", "http://evil.example", false},
                   {"/ws", "evil.example", nullptr, false},
                   {"/control", "evil.example", "http://evil.example", true},  // pages are not guarded
               });
}

TEST(OriginGuardTest, AnAnyRuleAdmitsEveryOriginButNotForeignHosts) {
  GatewayConfig config;
  // This rule lifts the Origin check alone. A foreign Host is refused even when the Origin agrees
  // with it, as in the last row.
  config.cors_origins = {OriginRule::any()};
  expect_cases(config, {
                           {"/api/health", "127.0.0.1:{port}", "http://evil.example", true},
                           {"/api/health", "evil.example", nullptr, false},
                           {"/api/health", "evil.example", "http://evil.example", false},
                       });
}

TEST(PairingOriginTest, AnyRuleOrExactByteForByteMatch) {
  const std::vector<OriginRule> exact = {OriginRule::exact("http://localhost"),
                                         OriginRule::exact("capacitor://localhost")};
  struct PairingCase {
    std::vector<OriginRule> rules;
    std::optional<std::string_view> origin;
    const char* failure;  // nullptr when admitted
  };
  // An empty rule list admits nothing. In the last row the any rule stands second and there is no
  // origin, so the whole list must be searched before "missing origin" is reported.
  const PairingCase cases[] = {
      {exact, "http://localhost", nullptr},
      {exact, std::nullopt, "missing origin"},
      {exact, "HTTP://localhost", "origin not allowed"},
      {exact, "http://localhost/", "origin not allowed"},
      {{}, "http://localhost", "origin not allowed"},
      {{OriginRule::exact("x"), OriginRule::any()}, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    const auto result = check_pairing_origin(c.rules, c.origin);
    const std::string label(c.origin.value_or("<none>"));
    if (c.failure) {
      // The message exists only on a failed result, so the test must stop here if the check
      // passed.
      ASSERT_FALSE(result.ok()) << label;
      EXPECT_EQ(result.error().message(), c.failure) << label;
    } else {
      EXPECT_TRUE(result.ok()) << label;
    }
  }
}

}  // namespace
}  // namespace brovanthe
