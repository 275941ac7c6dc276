#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/gateway_routes.h"
#include "remote_gateway/ws_test_client.h"

namespace brovanthe::test_support {

// The gateway's full route table on loopback, with a registry of real `sh`
// sessions; every session left open is closed at the end.
class WsGatewayTest : public ::testing::Test {
 protected:
  explicit WsGatewayTest(DesktopIntegration desktop = {}, GatewayLimits limits = RunningGateway::kTestLimits)
      : state_(with_desktop(std::move(desktop))), gateway_(build_gateway_router(state_), {}, limits) {}
  ~WsGatewayTest() override {
    gateway_.release();
    for (const auto& session : state_.workspace->registry().list_sessions())
      (void)state_.workspace->registry().close_session(session.id);
  }

  std::uint16_t port() const { return gateway_.port(); }
  void release_gateway() { gateway_.release(); }
  // A client past its opening `workspace` message.
  WsTestClient open_client() {
    WsTestClient client(port());
    EXPECT_EQ(client.read_json()["type"], "workspace");
    return client;
  }

  static nlohmann::json create_message(const std::string& cwd) {
    return {{"type", "create_session"}, {"target", "shell"}, {"cwd", cwd}};
  }
  // Creates a shell session in `cwd` and gives its id.
  static std::string create_shell(WsTestClient& client, const std::string& cwd) {
    const auto reply = client.ask(create_message(cwd));
    EXPECT_EQ(reply["type"], "workspace") << reply.dump();
    return reply["workspace"]["active_session_id"].get<std::string>();
  }

  // Asks for the tail until a line of the screen reads `line` (bounded: 10 s).
  static bool wait_for_line(WsTestClient& client, const std::string& id, const std::string& line) {
    return eventually(
        [&] {
          const auto reply = client.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 32}});
          const std::string text = reply["terminal"]["plain_text"].get<std::string>();
          return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
        },
        std::chrono::seconds(10));
  }

  GatewayState state_;

 private:
  static GatewayState with_desktop(DesktopIntegration desktop) {
    GatewayState state;
    state.desktop = std::move(desktop);
    return state;
  }

  RunningGateway gateway_;
};

}  // namespace brovanthe::test_support
