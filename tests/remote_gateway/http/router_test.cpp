/*
 * Checks how a request's path and method choose a route, and what a client is told when none fits.
 * Most tests start a gateway on a router, either the gateway's full table or a small one of their
 * own, and judge the replies that come back; the last asks the router itself for its match. The
 * router is moved into the gateway, so its routes have to be added before the gateway is built.
 */
#include "remote_gateway/http/router.h"

#include <gtest/gtest.h>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/gateway_routes.h"

namespace brovanthe {
namespace {

using test_support::header_of;
using test_support::RunningGateway;
using test_support::TestClient;
namespace http = test_support::http;

TEST(RouterTest, GatewayTableAnswersUnknownPathsAndWrongMethods) {
  RunningGateway gateway(build_gateway_router({}));
  TestClient client(gateway.port());
  struct Case {
    http::verb method;
    const char* target;
    unsigned status;
    const char* allow;  // the Allow header of a 405, else nullptr
  };
  // A trailing slash or one segment too many makes another path, hence 404, while a query string
  // takes no part in the match. The last row does find its route: the 400 refuses the id, where a
  // 404 would mean that no route was found.
  const Case cases[] = {
      {http::verb::get, "/nowhere", 404, nullptr},
      {http::verb::get, "/api/health/", 404, nullptr},
      {http::verb::get, "/api/terminal/", 404, nullptr},
      {http::verb::get, "/api/terminal/a/b", 404, nullptr},
      {http::verb::post, "/api/health", 405, "GET, HEAD"},
      {http::verb::get, "/api/pair", 405, "POST"},
      {http::verb::get, "/api/velmora/state", 405, "POST"},
      {http::verb::put, "/control", 405, "GET, HEAD"},
      {http::verb::get, "/api/health?x=1", 200, nullptr},
      {http::verb::get, "/api/terminal/some-id", 400, nullptr},
  };
  for (const auto& c : cases) {
    const auto reply = client.send(c.method, c.target);
    EXPECT_EQ(reply.result_int(), c.status) << c.target;
    if (c.status == 404) {
      EXPECT_EQ(reply.body(), "") << c.target;
    }
    // A null allow asserts that the header is absent, which is not the same as present and empty.
    EXPECT_EQ(header_of(reply, "Allow"), c.allow ? std::optional<std::string>(c.allow) : std::nullopt)
        << c.target;
  }
}

TEST(RouterTest, HeadRunsTheGetRouteAndSendsNoBody) {
  // The handler counts through a reference, so this has to be declared before the gateway and
  // outlive it.
  int calls = 0;
  Router router;
  router.add(test_support::test_route("GET", "/page", [&](const GatewayRequest& request, GatewayState) {
    ++calls;
    // The handler sees the method as it was sent, although its route was added for GET.
    EXPECT_EQ(request.method, "HEAD");
    return GatewayResponse::plain_text(200, "twelve bytes");
  }));
  router.add(test_support::test_route("GET", "/next", [](const GatewayRequest&, GatewayState) {
    return GatewayResponse::plain_text(200, "next");
  }));
  RunningGateway gateway(std::move(router));
  TestClient client(gateway.port());

  const auto head = client.send(http::verb::head, "/page");
  EXPECT_EQ(head.result_int(), 200);
  // "twelve bytes" has 12 characters: the length still tells what a GET would have sent.
  EXPECT_EQ(header_of(head, "Content-Length"), "12");
  EXPECT_EQ(calls, 1);
  // Had the body been sent, it would now be read as the next answer.
  const auto next = client.send(http::verb::get, "/next");
  EXPECT_EQ(next.body(), "next");
}

TEST(RouterTest, PathParametersArrivePercentDecoded) {
  Router router;
  router.add(test_support::test_route(
      "POST", "/api/velmora/:action", [](const GatewayRequest& request, GatewayState) {
        return GatewayResponse::plain_text(200, std::string(request.path_param("action")));
      }));
  RunningGateway gateway(std::move(router));
  TestClient client(gateway.port());
  struct Case {
    const char* segment;
    unsigned status;
    const char* body;  // the decoded action, or the start of the refusal
  };
  // The path is split before it is decoded, so a%2Fb stays one segment and arrives as a/b. A
  // percent sign without two hex digits after it is kept as it stands. Bytes that decode to
  // something other than UTF-8 are refused: FF occurs nowhere in UTF-8, and C0 AF is an overlong
  // form of the slash.
  const Case cases[] = {
      {"list%2Dgames", 200, "list-games"},
      {"State", 200, "State"},
      {"a%2Fb", 200, "a/b"},
      {"%E4%BD%A0", 200, "\xE4\xBD\xA0"},
      {"100%", 200, "100%"},
      {"%zz", 200, "%zz"},
      {"%FF", 400, "Invalid URL: "},
      {"%C0%AF", 400, "Invalid URL: "},
  };
  for (const auto& c : cases) {
    const auto reply = client.send(http::verb::post, std::string("/api/velmora/") + c.segment, {}, "");
    EXPECT_EQ(reply.result_int(), c.status) << c.segment;
    EXPECT_TRUE(reply.body().starts_with(c.body)) << c.segment << " gave " << reply.body();
    if (c.status == 400) {
      EXPECT_EQ(header_of(reply, "Content-Type"), kPlainTextContentType) << c.segment;
    }
  }
}

TEST(RouterTest, FirstRouteOfAPathAndMethodWins) {
  Router router;
  router.add(test_support::test_route(
      "GET", "/a/:x", [](const GatewayRequest&, GatewayState) { return GatewayResponse::empty(201); }));
  router.add(test_support::test_route(
      "GET", "/a/fixed", [](const GatewayRequest&, GatewayState) { return GatewayResponse::empty(202); }));
  // Both patterns fit /a/fixed, so 201 shows that the order of adding decides and not how exact a
  // pattern is.
  EXPECT_EQ(router.match("GET", "/a/fixed").route->handler({}, {}).status, 201u);
  EXPECT_EQ(router.match("HEAD", "/a/fixed").outcome, RouteMatch::Outcome::found);
  // The path is known and only the method is not, so the outcome differs from that of an unknown
  // path.
  EXPECT_EQ(router.match("POST", "/a/fixed").outcome, RouteMatch::Outcome::method_not_allowed);
}

}  // namespace
}  // namespace brovanthe
