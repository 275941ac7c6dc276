/*
 * Checks how the gateway starts: a taken port fails with the system's reason, an unspecified IPv6
 * address also takes IPv4 clients, and the built-in routes are served without a desktop. The first
 * two tests go through start_gateway_server() with a one-route router, while RemoteGateway
 * supplies its own routes in the last. The handle has to stay in scope while a client talks, since
 * destroying it shuts the gateway down.
 */
#include "remote_gateway/gateway_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log_targets.h"
#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/gateway_routes.h"
#include "remote_gateway/remote_gateway.h"
#include "test_support/log_capture.h"

namespace brovanthe {
namespace {

using test_support::LogCapture;
using test_support::TestClient;
namespace http = test_support::http;

Router hello_router() {
  Router router;
  router.add(test_support::test_route("GET", "/hello", [](const GatewayRequest&, GatewayState) {
    return GatewayResponse::plain_text(200, "hi");
  }));
  return router;
}

Result<GatewayHandle> start_without_desktop(GatewayConfig config) {
  return RemoteGateway(std::move(config), [] { return std::optional<std::string>(); })
      .start(std::make_shared<SharedWorkspace>(TerminalRegistry("sh")), DesktopIntegration{});
}

// The start fails in the caller, before anything is served or built on the handle. The caller
// reports it, with the setting to change: logged here too, the reason would be said twice.
TEST(GatewayServerTest, APortInUseFailsTheStartWithTheSystemsReason) {
  boost::asio::io_context io;
  // The acceptor keeps its system-chosen port until the test ends, so both attempts below meet the
  // same conflict.
  boost::asio::ip::tcp::acceptor occupant(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const std::string listen = "127.0.0.1:" + std::to_string(occupant.local_endpoint().port());
  // Captures from debug level up, so even a minor message from the failed start would break the
  // empty-log check.
  LogCapture log(log_targets::kRemoteGateway, spdlog::level::debug);

  GatewayConfig config;
  config.listen = *parse_listen_address(listen);
  auto handle = start_gateway_server(config, hello_router());
  ASSERT_FALSE(handle.ok());
  const std::string failure = "failed to bind remote gateway on " + listen + ": Address already in use";
  EXPECT_EQ(handle.error().chain(), failure);
  EXPECT_EQ(log.messages(), std::vector<std::string>{});

  // Binding through RemoteGateway must fail with the same text, whichever way the caller starts.
  auto listener = RemoteGateway(config, [] { return std::optional<std::string>(); }).listen();
  ASSERT_FALSE(listener.ok());
  EXPECT_EQ(listener.error().chain(), failure);
}

TEST(GatewayServerTest, UnspecifiedIpv6AddressServesIpv4ClientsToo) {
  // The capture must exist before the start, because the listening message is logged during it.
  LogCapture log(log_targets::kRemoteGateway);
  GatewayConfig config;
  config.listen = *parse_listen_address("[::]:0");
  auto handle = start_gateway_server(config, hello_router());
  ASSERT_TRUE(handle.ok());
  const auto port = handle->bound_port_for_testing();
  ASSERT_TRUE(port.has_value());
  // The configured port is shown, not the one the system chose.
  EXPECT_TRUE(log.contains("remote gateway listening on [::]:0"));

  TestClient client(*port);
  const auto reply = client.send(http::verb::get, "/hello");
  EXPECT_EQ(reply.result_int(), 200);
  EXPECT_EQ(reply.body(), "hi");
}

TEST(GatewayServerTest, GatewayRouteTableIsServed) {
  GatewayConfig config;
  config.listen = *parse_listen_address("127.0.0.1:0");
  auto handle = start_without_desktop(config);
  ASSERT_TRUE(handle.ok());
  TestClient client(*handle->bound_port_for_testing());
  EXPECT_EQ(client.send(http::verb::get, "/api/health").result_int(), 200);
  // The 404 shows that the 200 above comes from a real route and not from an answer given to every
  // path.
  EXPECT_EQ(client.send(http::verb::get, "/api/nothing").result_int(), 404);
}

}  // namespace
}  // namespace brovanthe
