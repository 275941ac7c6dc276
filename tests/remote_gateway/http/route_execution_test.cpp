#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/session_list_reply.h"
#include "test_support/eventually.h"

namespace brovanthe {
namespace {

using test_support::RunningGateway;
using test_support::TestClient;
namespace http = test_support::http;

GatewayResponse this_thread(const GatewayRequest&, const GatewayState&) {
  return GatewayResponse::plain_text(
      200, std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())));
}

// A route that is answered on the I/O thread only while it says it is ready:
// one connection stays on one I/O thread, so its answers there share a thread.
TEST(RouteExecutionTest, AnAnswerNotReadyIsMadeOnTheBlockingPool) {
  std::atomic<bool> ready = true;
  Router router;
  router.add(test_support::test_route("GET", "/io", this_thread));
  router.add({.method = "GET",
              .pattern = "/when-ready",
              .execution = RouteExecution::io_thread_when_ready,
              .handler = this_thread,
              .ready = [&ready](const GatewayState&) { return ready.load(); }});
  RunningGateway gateway(std::move(router));
  TestClient client(gateway.port());
  const std::string io_thread = client.send(http::verb::get, "/io").body();

  EXPECT_EQ(client.send(http::verb::get, "/when-ready").body(), io_thread);
  ready = false;
  EXPECT_NE(client.send(http::verb::get, "/when-ready").body(), io_thread);
  ready = true;
  EXPECT_EQ(client.send(http::verb::get, "/when-ready").body(), io_thread);
}

// The session list is ready while the list it wrote last is the registry's list as it is now.
TEST(RouteExecutionTest, TheSessionListIsReadyUntilTheRegistryChanges) {
  GatewayState state;
  const SessionListReply list;
  const GatewayRequest request;
  EXPECT_FALSE(list.ready(state)) << "nothing written yet";
  EXPECT_EQ(list(request, state).body, "[]");
  EXPECT_TRUE(list.ready(state));

  const auto session = state.workspace->registry().create_session({});
  ASSERT_TRUE(session.ok()) << session.error().chain();
  EXPECT_FALSE(list.ready(state)) << "a session was added";
  // The new session's program may still change its entry (its title, its end) after a listing.
  EXPECT_TRUE(test_support::eventually(
      [&] {
        list(request, state);
        return list.ready(state);
      },
      std::chrono::seconds(10)));
  ASSERT_TRUE(state.workspace->registry().rename_session(session->id, "renamed").ok());
  EXPECT_FALSE(list.ready(state)) << "a session was renamed";
  ASSERT_TRUE(state.workspace->registry().close_session(session->id).ok());
}

}  // namespace
}  // namespace brovanthe
