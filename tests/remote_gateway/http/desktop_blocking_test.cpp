/*
 * Checks how the gateway behaves while one desktop operation is stuck: other routes must still
 * answer, and release must wait until the stuck request has its reply. The fixture posts a
 * pick-dir request from a second thread and goes on only once the fake desktop reports it held, so
 * both tests start from the same state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "remote_gateway/fake_desktop_integration.h"
#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/started_gateway.h"

namespace brovanthe {
namespace {

using test_support::FakeDesktopIntegration;
using test_support::HttpReply;
using test_support::StartedGateway;
using test_support::TestClient;
namespace http = test_support::http;

// A folder dialog left open on the desktop side.
class HeldDesktopOperationTest : public ::testing::Test {
 protected:
  HeldDesktopOperationTest() {
    // Armed before the request is sent; otherwise the operation could finish before the hold
    // applied, and the wait below would have nothing to wait for.
    desktop->hold_next_operation();
    const auto port = gateway.port();
    held_reply = std::async(std::launch::async, [port] {
      TestClient client(port);
      return client.send(http::verb::post, "/api/desktop/pick-dir", {{"Content-Type", "application/json"}},
                         R"({"target":"shell"})");
    });
    desktop->wait_until_held();
  }
  // Members are destroyed after this body runs, and the future from std::async blocks until its
  // thread ends. A test that leaves the operation held would hang there.
  ~HeldDesktopOperationTest() override {
    if (!let_go) desktop->let_go();
  }

  std::shared_ptr<FakeDesktopIntegration> desktop = std::make_shared<FakeDesktopIntegration>();
  StartedGateway gateway{desktop->integration()};
  std::future<HttpReply> held_reply;
  bool let_go = false;
};

TEST_F(HeldDesktopOperationTest, OtherRoutesStillAnswer) {
  gateway.open_shell();
  TestClient client(gateway.port());
  EXPECT_EQ(client.send(http::verb::get, "/api/sessions").result_int(), 200);
  EXPECT_EQ(client.send(http::verb::get, "/api/health").result_int(), 200);
  EXPECT_EQ(client.send(http::verb::get, "/api/desktop/state").result_int(), 200);
}

TEST_F(HeldDesktopOperationTest, ReleaseReturnsOnlyAfterTheOperationWasAnswered) {
  std::atomic<bool> released = false;
  std::thread releaser([&] {
    gateway.release();
    released = true;
  });
  // Refused connections prove that release has begun, so the false flag below means it is waiting,
  // not that its thread is late.
  EXPECT_TRUE(test_support::refuses_connections_within(gateway.port(), std::chrono::seconds(10)));
  EXPECT_FALSE(released);
  desktop->let_go();
  let_go = true;
  releaser.join();

  const HttpReply reply = held_reply.get();
  EXPECT_EQ(reply.result_int(), 200);
  EXPECT_EQ(reply.body(), R"({"ok":true,"message":"done","session_id":null,"path":null})");
}

}  // namespace
}  // namespace brovanthe
