/*
 * Checks the cross-origin headers of a running gateway for every mix of environment setting, rule
 * set and origin, then the origin list built from rules alone. Each pair of setting and rule set
 * gets its own gateway, and one connection carries the requests for all origins. expected_origin()
 * restates the policy in short form, and both a plain GET and a preflight must agree with it.
 */
#include "remote_gateway/http/cors_policy.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/gateway_routes.h"

namespace brovanthe {
namespace {

using test_support::header_of;
using test_support::RunningGateway;
using test_support::TestClient;
namespace http = test_support::http;

constexpr const char* kOriginA = "http://a.example";
constexpr const char* kOriginB = "https://b.example:8443";
// In none of the rule sets, so it is allowed only where everything is.
constexpr const char* kOriginC = "http://c.example";
constexpr const char* kVary = "origin, access-control-request-method, access-control-request-headers";

struct RuleSet {
  const char* name;
  std::vector<OriginRule> rules;
  // Set by hand to tell whether `rules` holds any(); the two must be changed together.
  bool has_any;
};

const std::vector<RuleSet>& rule_sets() {
  static const std::vector<RuleSet> sets = {
      {"exact A and B", {OriginRule::exact(kOriginA), OriginRule::exact(kOriginB)}, false},
      {"empty", {}, false},
      {"exact A and any", {OriginRule::exact(kOriginA), OriginRule::any()}, true},
  };
  return sets;
}

// The allowed-origin header expected for one request.
std::optional<std::string> expected_origin(const std::optional<std::string>& env, const RuleSet& set,
                                           const char* origin) {
  // Only the exact text "0" puts the rules in force. Unset, "", "00", " 0" and "false" all differ
  // from it and give "*", even with an empty rule list.
  if (env != "0" || set.has_any) return "*";
  for (const auto& rule : set.rules) {
    // A request without an Origin passes nullptr, so the pointer is tested before it is compared.
    if (origin && rule.origin == origin) return std::string(origin);
  }
  // Means that the header is absent, which header_of() also reports as nullopt. With "0" and rules
  // for A and B, origin C ends here.
  return std::nullopt;
}

TEST(CorsPolicyTest, EnvironmentRulesAndOriginsDecideTheAllowedOrigin) {
  const std::vector<std::optional<std::string>> settings = {std::nullopt, "0", "1", "", "00", " 0", "false"};
  for (const auto& setting : settings) {
    for (const auto& set : rule_sets()) {
      EnvironmentSettings environment;
      // The setting is handed over in a struct, so the process environment stays untouched.
      environment.desktop_cors_any = setting;
      GatewayConfig config;
      config.cors_origins = set.rules;
      RunningGateway gateway(build_gateway_router({}), config, RunningGateway::kTestLimits, environment);
      TestClient client(gateway.port());
      // The cast gives all four entries one type, which the braced list needs.
      for (const char* origin : {kOriginA, kOriginB, kOriginC, static_cast<const char*>(nullptr)}) {
        const std::string label = fmt::format("env={} rules={} origin={}", setting.value_or("<unset>"),
                                              set.name, origin ? origin : "<none>");
        test_support::Headers headers;
        if (origin) headers.emplace_back("Origin", origin);

        const auto reply = client.send(http::verb::get, "/control", headers);
        EXPECT_EQ(reply.result_int(), 200) << label;  // served whatever the origin
        EXPECT_EQ(header_of(reply, "Access-Control-Allow-Origin"), expected_origin(setting, set, origin))
            << label;
        EXPECT_EQ(header_of(reply, "Vary"), kVary) << label;

        headers.emplace_back("Access-Control-Request-Method", "POST");
        // The path names no route, so the 200 shows that a preflight is answered without one.
        const auto preflight = client.send(http::verb::options, "/not/a/route", headers);
        EXPECT_EQ(preflight.result_int(), 200) << label;
        EXPECT_EQ(preflight.body(), "") << label;
        EXPECT_EQ(header_of(preflight, "Access-Control-Allow-Methods"), "GET,POST,OPTIONS") << label;
        EXPECT_EQ(header_of(preflight, "Access-Control-Allow-Headers"), "*") << label;
        EXPECT_EQ(header_of(preflight, "Access-Control-Allow-Origin"), expected_origin(setting, set, origin))
            << label;
        EXPECT_EQ(header_of(preflight, "Vary"), kVary) << label;
      }
    }
  }
}

TEST(CorsPolicyTest, ListedOriginsSkipControlCharactersAndTheWildcard) {
  // Control characters other than tab drop a rule, and so does the wildcard, written either way.
  // Bytes above 0x7f stay and the order is kept, so three of the eight rules remain.
  const std::vector<OriginRule> rules = {
      OriginRule::exact("http://tab\tok"),
      OriginRule::exact("http://bell\x07"),
      OriginRule::exact("*"),
      OriginRule::any(),
      OriginRule::exact("http://del\x7f"),
      OriginRule::exact("http://\xC3\xA9t\xC3\xA9"),
      OriginRule::exact("http://nl\n"),
      OriginRule::exact(kOriginA),
  };
  EXPECT_EQ(cors_origin_values(rules),
            (std::vector<std::string>{"http://tab\tok", "http://\xC3\xA9t\xC3\xA9", kOriginA}));
}

}  // namespace
}  // namespace brovanthe
