#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <stdexcept>
#include <thread>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/gateway_routes.h"
#include "remote_gateway/ws_test_client.h"

namespace brovanthe {
namespace {

using test_support::HttpReply;
using test_support::RunningGateway;
using test_support::TestClient;
namespace http = test_support::http;

GatewayResponse quick(const GatewayRequest&, GatewayState) {
  return GatewayResponse::plain_text(200, "quick");
}

// A blocking route that holds its thread until the test lets it go.
class HeldOperation {
 public:
  Route route() {
    return test_support::test_route(
        "POST", "/api/slow",
        [this](const GatewayRequest&, GatewayState) {
          entered_.set_value();
          release_.get_future().wait();
          return GatewayResponse::plain_text(200, "slow done");
        },
        RequestBody::ignored, RouteExecution::blocking_pool);
  }
  void wait_entered() { entered_.get_future().wait(); }
  void let_go() { release_.set_value(); }

 private:
  std::promise<void> entered_;
  std::promise<void> release_;
};

TEST(GatewayShutdownTest, ReleaseWaitsForABlockingOperationAndItsAnswer) {
  HeldOperation held;
  Router router;
  router.add(held.route());
  router.add(test_support::test_route("GET", "/api/quick", quick));
  // One I/O thread: the quick answer proves the held operation does not occupy it.
  RunningGateway gateway(std::move(router), {}, {1, 2});
  const auto port = gateway.port();

  auto slow_reply = std::async(std::launch::async, [port] {
    TestClient client(port);
    return client.send(http::verb::post, "/api/slow");
  });
  held.wait_entered();

  TestClient idle(port);
  EXPECT_EQ(idle.send(http::verb::get, "/api/quick").body(), "quick");

  std::thread releaser([&] { gateway.release(); });
  EXPECT_TRUE(test_support::refuses_connections_within(port, std::chrono::seconds(10)));
  held.let_go();
  releaser.join();

  const HttpReply reply = slow_reply.get();
  EXPECT_EQ(reply.result_int(), 200);
  EXPECT_EQ(reply.body(), "slow done");
  EXPECT_TRUE(idle.closed_by_server());
}

// Work queued behind a stalled handler is answered with an error at shutdown instead of run: it
// would hold the close up for as long as the queue is.
TEST(GatewayShutdownTest, ReleaseAnswersQueuedBlockingRequestsWithAnErrorWithoutRunningThem) {
  HeldOperation held;
  std::atomic<int> ran{0};
  Router router;
  router.add(held.route());
  router.add(test_support::test_route(
      "POST", "/api/queued",
      [&ran](const GatewayRequest&, GatewayState) {
        ++ran;
        return GatewayResponse::plain_text(200, "queued done");
      },
      RequestBody::ignored, RouteExecution::blocking_pool));
  router.add(test_support::test_route("GET", "/api/quick", quick));
  // One I/O thread and one blocking thread, which the held operation takes.
  RunningGateway gateway(std::move(router), {}, {1, 1});
  const auto port = gateway.port();
  auto slow_reply =
      std::async(std::launch::async, [port] { return TestClient(port).send(http::verb::post, "/api/slow"); });
  held.wait_entered();

  boost::asio::io_context io;
  std::vector<boost::asio::ip::tcp::socket> queued;
  for (int i = 0; i < 3; ++i) {
    auto& socket = queued.emplace_back(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    boost::asio::write(socket,
                       boost::asio::buffer(std::string(
                           "POST /api/queued HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n")));
  }
  // Once a fresh request is answered, the queued ones have been read and handed to the pool.
  EXPECT_EQ(TestClient(port).send(http::verb::get, "/api/quick").body(), "quick");

  std::thread releaser([&] { gateway.release(); });
  EXPECT_TRUE(test_support::refuses_connections_within(port, std::chrono::seconds(10)));
  held.let_go();
  releaser.join();

  EXPECT_EQ(slow_reply.get().body(), "slow done");
  for (auto& socket : queued) {
    std::string reply;
    boost::system::error_code error;
    boost::asio::read(socket, boost::asio::dynamic_buffer(reply), error);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 503 ")) << reply;
    EXPECT_TRUE(reply.ends_with(R"({"error":"the program is closing"})")) << reply;
  }
  EXPECT_EQ(ran, 0);
}

// The same for a WebSocket message whose work waits for a blocking thread: the protocol's error.
TEST(GatewayShutdownTest, ReleaseAnswersQueuedWebSocketWorkWithAnErrorWithoutRunningIt) {
  HeldOperation held;
  GatewayState state;
  Router router = build_gateway_router(state);
  router.add(held.route());
  // One I/O thread and one blocking thread, which the held operation takes.
  RunningGateway gateway(std::move(router), {}, {1, 1});
  const auto port = gateway.port();
  auto slow_reply =
      std::async(std::launch::async, [port] { return TestClient(port).send(http::verb::post, "/api/slow"); });
  held.wait_entered();

  test_support::WsTestClient client(port);
  ASSERT_EQ(client.read_json()["type"], "workspace");
  // Listing the sessions runs on a blocking thread.
  client.send_text(R"({"type":"list_sessions"})");
  // Once a fresh request is answered, the message has been read and handed to the pool.
  EXPECT_EQ(TestClient(port).send(http::verb::get, "/api/health").result_int(), 200);

  std::thread releaser([&] { gateway.release(); });
  EXPECT_TRUE(test_support::refuses_connections_within(port, std::chrono::seconds(10)));
  held.let_go();
  releaser.join();

  EXPECT_EQ(slow_reply.get().body(), "slow done");
  EXPECT_EQ(client.read_json(), (nlohmann::json{{"type", "error"}, {"message", "the program is closing"}}));
}

TEST(GatewayShutdownTest, ReleaseClosesIdleKeepAliveConnections) {
  Router router;
  router.add(test_support::test_route("GET", "/api/quick", quick));
  RunningGateway gateway(std::move(router));
  TestClient client(gateway.port());
  const auto reply = client.send(http::verb::get, "/api/quick");
  ASSERT_TRUE(reply.keep_alive());

  gateway.release();  // returns although the client keeps its connection open
  EXPECT_TRUE(client.closed_by_server());
}

// A peer that announces a body and never sends it must not keep the window from closing.
TEST(GatewayShutdownTest, ReleaseDoesNotWaitForABodyThatNeverComes) {
  Router router;
  router.add(test_support::test_route("POST", "/api/quick", quick));
  router.add(test_support::test_route("POST", "/api/json", quick, RequestBody::json));
  RunningGateway gateway(std::move(router));
  const auto port = gateway.port();

  boost::asio::io_context io;
  std::vector<boost::asio::ip::tcp::socket> stalled;
  for (const std::string target : {"/api/quick", "/api/json", "/api/unknown"}) {
    auto& socket = stalled.emplace_back(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    const std::string head = "POST " + target +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                             "Content-Length: 10\r\n\r\nabc";
    boost::asio::write(socket, boost::asio::buffer(head));
  }
  // Once a fresh request is answered, the stalled ones have been read up to their bodies.
  TestClient(port).send(http::verb::post, "/api/quick");

  gateway.release();  // returns although three bodies are still missing
  for (auto& socket : stalled) {
    char byte;
    boost::system::error_code error;
    socket.read_some(boost::asio::buffer(&byte, 1), error);
    EXPECT_TRUE(error == boost::asio::error::eof || error == boost::asio::error::connection_reset)
        << error.message();
  }
}

TEST(GatewayShutdownTest, AThrowingHandlerEndsOnlyItsRequest) {
  Router router;
  router.add(test_support::test_route(
      "GET", "/api/throws",
      [](const GatewayRequest&, GatewayState) -> GatewayResponse { throw std::runtime_error("boom"); }));
  router.add(test_support::test_route(
      "POST", "/api/throws-blocking",
      [](const GatewayRequest&, GatewayState) -> GatewayResponse { throw std::logic_error("boom"); },
      RequestBody::ignored, RouteExecution::blocking_pool));
  router.add(test_support::test_route("GET", "/api/quick", quick));
  RunningGateway gateway(std::move(router));
  TestClient client(gateway.port());

  for (const auto& [method, target] :
       {std::pair{http::verb::get, "/api/throws"}, std::pair{http::verb::post, "/api/throws-blocking"}}) {
    const auto failed = client.send(method, target);
    EXPECT_EQ(failed.result_int(), 500) << target;
    EXPECT_EQ(test_support::header_of(failed, "Content-Type"), kPlainTextContentType) << target;
    EXPECT_EQ(client.send(http::verb::get, "/api/quick").body(), "quick") << target;
  }
}

}  // namespace
}  // namespace brovanthe
