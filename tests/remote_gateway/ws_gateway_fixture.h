#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/gateway_routes.h"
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
  // Creates a shell session in `cwd` and gives its id once the shell is ready for input.
  static std::string create_shell(WsTestClient& client, const std::string& cwd) {
    const auto reply = client.ask(create_message(cwd));
    EXPECT_EQ(reply["type"], "workspace") << reply.dump();
    const std::string id = reply["workspace"]["active_session_id"].get<std::string>();
    EXPECT_TRUE(wait_for_prompt(client, id));
    return id;
  }

  // Waits (bounded: 10 s) for a new shell's first output, its prompt. A command typed before it is
  // echoed first, and its output then shares the prompt's line.
  static bool wait_for_prompt(WsTestClient& client, const std::string& id) {
    return eventually([&] { return screen_text(client, id).find_first_not_of(" \n") != std::string::npos; },
                      std::chrono::seconds(10));
  }

  // Asks for the tail until a line of the screen reads `line` (bounded: 10 s).
  static bool wait_for_line(WsTestClient& client, const std::string& id, const std::string& line) {
    return eventually(
        [&] { return ("\n" + screen_text(client, id) + "\n").find("\n" + line + "\n") != std::string::npos; },
        std::chrono::seconds(10));
  }

  // The text of the screen's last 32 lines.
  static std::string screen_text(WsTestClient& client, const std::string& id) {
    const auto reply = client.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 32}});
    return reply["terminal"]["plain_text"].get<std::string>();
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
