#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "remote_gateway/fake_desktop_integration.h"
#include "remote_gateway/ws_gateway_fixture.h"

namespace brovanthe {
namespace {

using test_support::FakeDesktopIntegration;
using test_support::TestClient;
using test_support::WsTestClient;
namespace http = test_support::http;

// The fixture's gateway has two I/O threads and a desktop side.
class WsBlockingWorkTest : public test_support::WsGatewayTest {
 protected:
  WsBlockingWorkTest() : WsGatewayTest(std::make_shared<FakeDesktopIntegration>()->integration()) {}

  // A session whose program takes the first bytes of its input, says "taken" and then reads
  // nothing more: in raw mode the terminal keeps what is not read, so a large write stalls.
  std::string open_program_that_stops_reading(WsTestClient& client) {
    const auto id = create_shell(client, "/");
    client.ask({{"type", "input"},
                {"session_id", id},
                {"data",
                 "stty raw -echo; echo re''ady; head -c 1 >/dev/null; printf '\\rtak''en\\r\\n'; "
                 "sleep 100\r"}});
    EXPECT_TRUE(wait_for_line(client, id, "ready"));
    return id;
  }
};

TEST_F(WsBlockingWorkTest, StalledInputsHoldUpNoOtherClient) {
  std::vector<WsTestClient> writers;
  std::vector<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    writers.push_back(open_client());
    ids.push_back(open_program_that_stops_reading(writers.back()));
  }
  for (int i = 0; i < 2; ++i) {
    writers[i].send_text(
        nlohmann::json{{"type", "input"}, {"session_id", ids[i]}, {"data", std::string(1 << 20, 'x')}}
            .dump());
  }
  // Both writes have begun and stalled (with inline writes they would now
  // hold both I/O threads).
  auto third = open_client();
  for (const auto& id : ids) ASSERT_TRUE(wait_for_line(third, id, "taken"));
  EXPECT_EQ(third.ask({{"type", "ping"}})["message"], "pong");
  TestClient http_client(port());
  EXPECT_EQ(http_client.send(http::verb::get, "/api/health").result_int(), 200);
  EXPECT_EQ(http_client.send(http::verb::get, "/api/desktop/state").result_int(), 200);
  // Both inputs are still waiting for their programs.
  for (auto& writer : writers) EXPECT_EQ(writer.stream().next_layer().available(), 0u);

  // Closing the sessions ends the stalled writes; each input then gets its one reply.
  for (const auto& id : ids)
    ASSERT_TRUE(state_.workspace->registry().close_session(SessionId::parse(id).value()));
  for (auto& writer : writers) {
    EXPECT_EQ(writer.read_json(), nlohmann::json({{"type", "error"}, {"message", "failed to write to pty"}}));
  }
}

}  // namespace
}  // namespace brovanthe
