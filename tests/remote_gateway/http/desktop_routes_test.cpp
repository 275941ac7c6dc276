/*
 * Drives the desktop and velmora routes over HTTP against a fake desktop that records each call as
 * a name and an argument string. The tests compare replies with exact text and use the recorded
 * calls to tell whether a request got as far as the operation. Refusals come in two forms: a body
 * that can't be read gives plain text, while a failed operation, a foreign origin or an absent
 * integration gives a JSON error object.
 */
#include "remote_gateway/http/desktop_routes.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "protocol/session_id.h"
#include "remote_gateway/fake_desktop_integration.h"
#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/started_gateway.h"

namespace brovanthe {
namespace {

using test_support::FakeDesktopIntegration;
using test_support::Headers;
using test_support::HttpReply;
using test_support::StartedGateway;
using test_support::TestClient;
using Call = FakeDesktopIntegration::Call;
namespace http = test_support::http;

const Headers kJson = {{"Content-Type", "application/json"}};

class DesktopRoutesTest : public ::testing::Test {
 protected:
  // Declaration order matters: the gateway is built from the fake's integration, and the client
  // from the gateway's port. Destruction runs the other way, client first.
  std::shared_ptr<FakeDesktopIntegration> desktop = std::make_shared<FakeDesktopIntegration>();
  StartedGateway gateway{desktop->integration()};
  TestClient client{gateway.port()};

  HttpReply post(const std::string& path, const Headers& headers = {},
                 std::optional<std::string> body = std::nullopt) {
    return client.send(http::verb::post, path, headers, std::move(body));
  }
};

TEST_F(DesktopRoutesTest, EachRouteCallsItsOperationAndAnswersItsValue) {
  struct Case {
    const char* path;
    std::optional<std::string> body;
    // The arguments are joined by a space, so target "codex" and current_cwd "/tmp" are expected
    // as "codex /tmp". Routes without input record an empty string.
    Call call;
    std::string reply;
  };
  const std::string action = R"({"ok":true,"message":"done","session_id":null,"path":null})";
  const std::string balance = R"({"balance":1200,"total_recharge":5000,"total_consume":3800})";
  // The balance route is sent text that isn't JSON and dismiss-upgrade a lone brace, yet both must
  // return 200: a route that takes no input must not parse its body. The extra field sent to
  // open-history must be ignored in the same way.
  const Case cases[] = {
      {"/api/desktop/pick-dir",
       R"({"target":"codex","current_cwd":"/tmp"})",
       {"pick_dir", "codex /tmp"},
       action},
      {"/api/desktop/open-history",
       R"({"entry_id":"quenderly:/w","extra":[1]})",
       {"open_history", "quenderly:/w"},
       action},
      {"/api/desktop/delete-history", R"({"entry_id":"e1"})", {"delete_history", "e1"}, action},
      {"/api/desktop/relay-login",
       R"({"captcha_key":"k","captcha_code":"c"})",
       {"relay_login", "k c"},
       action},
      {"/api/desktop/refresh-pairing", std::nullopt, {"refresh_pairing", ""}, action},
      {"/api/desktop/recharge/balance", "not json at all", {"recharge_balance", ""}, balance},
      {"/api/desktop/recharge/activate", R"({"code":"ABC"})", {"recharge_activate", "ABC"}, balance},
      {"/api/desktop/recharge/payment",
       R"({"amount_yuan":10,"method":"wechat"})",
       {"recharge_payment", "10 wechat"},
       R"({"ok":true,"message":"created","purchase_id":"order-1","amount":10,"quantity":1,"method":"wechat",)"
       R"("payment_url":null})"},
      {"/api/desktop/recharge/traffic",
       std::nullopt,
       {"recharge_traffic", ""},
       R"({"total_calls":0,"total_input_tokens":0,"total_output_tokens":0,"total_tokens":0,"total_amount":0,)"
       R"("months":[]})"},
      {"/api/desktop/confirm-upgrade", std::nullopt, {"confirm_upgrade", ""}, action},
      {"/api/desktop/dismiss-upgrade", "{", {"dismiss_upgrade", ""}, action},
      {"/api/velmora/state", "{}", {"velmora_action", "state {}"}, R"({"ok":true})"},
  };
  for (const auto& c : cases) {
    const HttpReply reply = post(c.path, kJson, c.body);
    EXPECT_EQ(reply.result_int(), 200) << c.path << ": " << reply.body();
    EXPECT_EQ(reply.body(), c.reply) << c.path;
    EXPECT_EQ(test_support::header_of(reply, "Content-Type"), "application/json") << c.path;
    // Calling back() on an empty container is undefined, so the test stops here if nothing was
    // recorded. Calls pile up over the loop, which is why only the last one is compared.
    ASSERT_FALSE(desktop->calls().empty()) << c.path;
    EXPECT_EQ(desktop->calls().back(), c.call) << c.path;
  }
}

TEST_F(DesktopRoutesTest, BadBodiesAreRefusedInPlainTextBeforeTheOperation) {
  struct Case {
    const char* name;
    const char* path;
    Headers headers;
    std::string body;
    unsigned status;
  };
  // The status tells which stage refused the body: 415 for the content type, 413 for the size, 400
  // for empty or broken JSON, 422 for JSON that parses but doesn't fit the fields. "Shell" gets
  // 422 although "shell" is accepted, so targets are case-sensitive. The long body is 2,097,152
  // letters plus 11 bytes of JSON around them.
  const Case cases[] = {
      {"no content type", "/api/desktop/recharge/activate", {}, R"({"code":"A"})", 415},
      {"text content type",
       "/api/desktop/recharge/activate",
       {{"Content-Type", "text/plain"}},
       R"({"code":"A"})",
       415},
      {"empty body", "/api/desktop/recharge/activate", kJson, "", 400},
      {"malformed", "/api/desktop/recharge/activate", kJson, R"({"code":)", 400},
      {"missing field", "/api/desktop/recharge/activate", kJson, R"({"cod":"A"})", 422},
      {"wrong type", "/api/desktop/recharge/activate", kJson, R"({"code":7})", 422},
      {"fractional amount", "/api/desktop/recharge/payment", kJson,
       R"({"amount_yuan":1.5,"method":"wechat"})", 422},
      {"unknown target", "/api/desktop/pick-dir", kJson, R"({"target":"Shell"})", 422},
      {"too long", "/api/desktop/recharge/activate", kJson,
       R"({"code":")" + std::string(2 * 1024 * 1024, 'a') + R"("})", 413},
      {"velmora empty body", "/api/velmora/login", kJson, "", 400},
      {"velmora without content type", "/api/velmora/login", {}, "{}", 415},
  };
  for (const auto& c : cases) {
    // A server may close a connection after refusing a body it hasn't read to the end, so each
    // case gets its own connection and can't be upset by the one before.
    TestClient fresh(gateway.port());
    const HttpReply reply = fresh.send(http::verb::post, c.path, c.headers, c.body);
    EXPECT_EQ(reply.result_int(), c.status) << c.name << ": " << reply.body();
    EXPECT_EQ(test_support::header_of(reply, "Content-Type"), "text/plain; charset=utf-8") << c.name;
  }
  // One check covers the whole table, since a call made by any case would still be in the list.
  EXPECT_TRUE(desktop->calls().empty());
}

TEST_F(DesktopRoutesTest, AFailedOperationSendsOnlyItsOutermostMessage) {
  // Three errors nested in one another. The exact body match below leaves no room for "inner
  // cause" or "root" in the reply.
  desktop->fail_with(Error("充值码不能为空", Error("inner cause", Error("root"))));
  // Neither route takes input, so a post with no headers and no body still gets as far as the
  // operation.
  for (const char* path : {"/api/desktop/recharge/balance", "/api/desktop/confirm-upgrade"}) {
    const HttpReply reply = post(path);
    EXPECT_EQ(reply.result_int(), 400) << path;
    EXPECT_EQ(reply.body(), R"({"error":"充值码不能为空"})") << path;
  }
  // The failure set above must still hold for this third request; it isn't used up by the first
  // call.
  const HttpReply velmora = post("/api/velmora/State", kJson, "{}");
  EXPECT_EQ(velmora.result_int(), 400);
  EXPECT_EQ(velmora.body(), R"({"error":"充值码不能为空"})");
}

TEST_F(DesktopRoutesTest, VelmoraActionArrivesPercentDecodedWithAnyJsonValue) {
  struct Case {
    const char* path;
    const char* body;
    // The decoded action name, one space, then the JSON value as text.
    std::string argument;
  };
  // An encoded slash must not split the path: "a%2Fb" still matches as one segment and arrives as
  // "a/b". The name is neither trimmed nor lowercased, so "%20State%20" with body null gives "
  // State " plus a space plus "null", hence the two spaces in the middle.
  const Case cases[] = {
      {"/api/velmora/list%2Dgames", "{}", "list-games {}"},
      {"/api/velmora/%E5%88%9B%E5%BB%BA", "[1,2]", "创建 [1,2]"},
      {"/api/velmora/a%2Fb", "\"text\"", "a/b \"text\""},
      {"/api/velmora/%20State%20", "null", " State  null"},
  };
  for (const auto& c : cases) {
    const HttpReply reply = post(c.path, kJson, c.body);
    EXPECT_EQ(reply.result_int(), 200) << c.path;
    EXPECT_EQ(desktop->calls().back(), (Call{"velmora_action", c.argument})) << c.path;
  }
  // The byte 0xFF can't occur in UTF-8, so this name has no text form and is refused before any
  // operation, in plain text like an unreadable body.
  const HttpReply undecodable = post("/api/velmora/%FF", kJson, "{}");
  EXPECT_EQ(undecodable.result_int(), 400);
  EXPECT_EQ(test_support::header_of(undecodable, "Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(DesktopRoutesTest, StateCombinesAFreshWorkspaceWithTheDesktopState) {
  const SessionInfo first = gateway.open_shell();
  const SessionInfo second = gateway.open_shell();

  const HttpReply before = client.send(http::verb::get, "/api/desktop/state");
  ASSERT_EQ(before.result_int(), 200);
  EXPECT_NE(before.body().find(first.id.to_string()), std::string::npos);
  // The leading brace closes the workspace object, so this also pins the desktop state as its
  // sibling and not a part of it.
  EXPECT_NE(before.body().find(R"(},"desktop":{"status":"","window_states":[])"), std::string::npos);
  // The session opened last is the active one, so the second id is expected here.
  EXPECT_TRUE(before.body().starts_with(R"({"workspace":{"active_session_id":")" + second.id.to_string()));

  // Closed directly in the registry, between two requests. The id must be gone from the next
  // reply, which a workspace kept from the first request would still show.
  ASSERT_TRUE(gateway.registry().close_session(first.id).ok());
  const HttpReply after = client.send(http::verb::get, "/api/desktop/state");
  EXPECT_EQ(after.body().find(first.id.to_string()), std::string::npos);

  const HttpReply head = client.send(http::verb::head, "/api/desktop/state");
  EXPECT_EQ(head.result_int(), 200);
  EXPECT_TRUE(head.body().empty());
  // Two GETs and one HEAD, with one desktop call for each.
  EXPECT_EQ(desktop->calls().size(), 3u);  // HEAD runs the whole handler
}

TEST_F(DesktopRoutesTest, AForeignPageNeverReachesTheOperation) {
  // The same body and content type succeed in the route table above, so the added Origin is the
  // one thing that can cause the 403.
  Headers headers = kJson;
  headers.emplace_back("Origin", "http://evil.example");
  const HttpReply reply =
      post("/api/desktop/recharge/payment", headers, R"({"amount_yuan":10,"method":"wechat"})");
  EXPECT_EQ(reply.result_int(), 403);
  EXPECT_EQ(reply.body(), R"({"error":"origin not allowed"})");
  EXPECT_TRUE(desktop->calls().empty());
}

TEST(DesktopRoutesWithoutIntegrationTest, AnswerUnavailableAfterTheBodyIsRead) {
  StartedGateway gateway;
  TestClient client(gateway.port());
  struct Case {
    http::verb method;
    const char* path;
    std::optional<std::string> body;
    unsigned status;
  };
  // The last row fixes the order of checks: broken JSON gets 400 even with no desktop attached, so
  // the body is read before the integration is looked for.
  const Case cases[] = {
      {http::verb::get, "/api/desktop/state", std::nullopt, 501},
      {http::verb::post, "/api/desktop/recharge/traffic", std::nullopt, 501},
      {http::verb::post, "/api/desktop/pick-dir", R"({"target":"shell"})", 501},
      {http::verb::post, "/api/velmora/state", "{}", 501},
      {http::verb::post, "/api/desktop/pick-dir", "{not json", 400},
  };
  for (const auto& c : cases) {
    const HttpReply reply = client.send(c.method, c.path, kJson, c.body);
    EXPECT_EQ(reply.result_int(), c.status) << c.path;
    // The 400 row is left out because its reply is a body refusal, not the JSON error.
    if (c.status == 501) {
      EXPECT_EQ(reply.body(), R"({"error":"desktop integration unavailable"})") << c.path;
    }
  }
  // The transcript route needs no integration.
  const HttpReply transcript =
      client.send(http::verb::get, "/api/desktop/session-transcript/" + random_session_id().to_string());
  // A random id names no open session, so the route gets as far as the lookup and answers 404
  // instead of 501.
  EXPECT_EQ(transcript.result_int(), 404);
}

}  // namespace
}  // namespace brovanthe
