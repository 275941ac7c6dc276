// Blocking requests joined by their route's key: one run answers every request of the key that
// comes while it waits for a worker or runs, and the requests that join hold no worker.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/gateway_server.h"
#include "remote_gateway/http/body_refusal.h"
#include "test_support/eventually.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;
using test_support::HttpReply;
using test_support::TestClient;
namespace http = test_support::http;

// A blocking JSON route whose requests join by their body (`{"alone":1}` runs on its own), on a
// gateway of its own. Each run waits at a gate the test opens, and says which run it was.
class JoinedRoute {
 public:
  explicit JoinedRoute(std::size_t workers) {
    Router router;
    router.add({.method = "POST",
                .pattern = "/api/join",
                .body = RequestBody::json,
                .execution = RouteExecution::blocking_pool,
                .handler =
                    [this](const GatewayRequest& request, const GatewayState&) {
                      const int run = ++runs_;
                      gate_.wait();
                      return GatewayResponse::plain_text(200,
                                                         "run " + std::to_string(run) + ": " + request.body);
                    },
                .join = [this](const GatewayRequest& request, const GatewayState&) -> std::string {
                  ++keys_asked_;
                  return request.body == R"({"alone":1})" ? std::string() : request.body;
                }});
    GatewayConfig config;
    config.listen = *parse_listen_address("127.0.0.1:0");
    auto handle =
        start_gateway_server(config, std::move(router), {.io_threads = 2, .blocking_threads = workers});
    if (!handle) throw std::runtime_error(handle.error().chain());
    gateway_.emplace(std::move(handle).value());
    port_ = *gateway_->bound_port_for_testing();
  }
  ~JoinedRoute() { open_gate(); }

  std::future<HttpReply> post(const std::string& body) {
    return std::async(std::launch::async, [port = port_, body] {
      return TestClient(port).send(http::verb::post, "/api/join", {{"Content-Type", "application/json"}},
                                   body);
    });
  }
  void open_gate() {
    if (!opened_.exchange(true)) opening_.set_value();
  }
  std::size_t joined() const { return gateway_->joined_requests_for_testing(); }
  int runs() const { return runs_; }
  int keys_asked() const { return keys_asked_; }
  std::uint16_t port() const { return port_; }
  // Shutdown, as the program's end begins it: from another thread, since it waits for the runs.
  std::thread release() {
    return std::thread([this] { gateway_.reset(); });
  }

 private:
  std::promise<void> opening_;
  std::shared_future<void> gate_ = opening_.get_future().share();
  std::atomic<bool> opened_{false};
  std::atomic<int> runs_{0};
  std::atomic<int> keys_asked_{0};
  std::optional<GatewayHandle> gateway_;
  std::uint16_t port_ = 0;
};

TEST(JoinedRequestsTest, RequestsOfOneKeyShareOneRunAndOthersRunEach) {
  struct Case {
    const char* name;
    std::vector<std::string> bodies;  // sent at once, in this order
    int runs;
    std::size_t joined;
  };
  const Case cases[] = {
      {"one key", {R"({"a":1})", R"({"a":1})", R"({"a":1})"}, 1, 2},
      {"two keys", {R"({"a":1})", R"({"b":1})"}, 2, 0},
      {"two keys, each twice", {R"({"a":1})", R"({"b":1})", R"({"a":1})", R"({"b":1})"}, 2, 2},
      {"no key", {R"({"alone":1})", R"({"alone":1})"}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinedRoute route(4);
    std::vector<std::future<HttpReply>> replies;
    for (const std::string& body : c.bodies) {
      replies.push_back(route.post(body));
      // In order: the first of a key is the one that runs.
      ASSERT_TRUE(eventually([&] { return route.keys_asked() == static_cast<int>(replies.size()); }, 10s));
    }
    EXPECT_TRUE(eventually([&] { return route.runs() == c.runs && route.joined() == c.joined; }, 10s))
        << "runs " << route.runs() << ", joined " << route.joined();
    route.open_gate();
    std::vector<std::string> answers;
    for (auto& reply : replies) {
      const HttpReply answer = reply.get();
      EXPECT_EQ(answer.result_int(), 200);
      answers.push_back(answer.body());
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
      EXPECT_TRUE(answers[i].ends_with(": " + c.bodies[i])) << answers[i];
      for (std::size_t j = 0; j < i; ++j) {
        // Answers of one key are one run's; a request without a key has its own.
        const bool same_key = c.bodies[i] == c.bodies[j] && c.bodies[i] != R"({"alone":1})";
        EXPECT_EQ(answers[i] == answers[j], same_key) << answers[i] << " / " << answers[j];
      }
    }
    EXPECT_EQ(route.runs(), c.runs);
  }
}

// A body that is refused is answered on its own: its key is never asked for, and nothing runs.
TEST(JoinedRequestsTest, ARefusedBodyIsNotJoined) {
  JoinedRoute route(2);
  route.open_gate();
  // Too long to be read, which only its end tells: sent in chunks, without a length.
  const std::string body(kMaxJsonBodyBytes + 1, ' ');
  char size[32];
  std::snprintf(size, sizeof size, "%zx", body.size());
  const std::string request =
      "POST /api/join HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
      std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
  for (int i = 0; i < 2; ++i) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), route.port()});
    boost::asio::write(socket, boost::asio::buffer(request));
    std::string reply;
    boost::system::error_code error;
    boost::asio::read(socket, boost::asio::dynamic_buffer(reply), error);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 413 ")) << reply.substr(0, 100);
  }
  EXPECT_EQ(route.keys_asked(), 0);
  EXPECT_EQ(route.runs(), 0);
}

// At shutdown a run under way ends and answers every request joined to it; a run still waiting for
// a worker is not begun, and all its requests are refused alike. Either way none is left unanswered.
TEST(JoinedRequestsTest, ShutdownAnswersEveryJoinedRequest) {
  struct Case {
    const char* name;
    bool run_waits_for_a_worker;
    unsigned status;
  };
  const Case cases[] = {
      {"the run under way", false, 200},
      {"the run waiting for the worker", true, 503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinedRoute route(1);
    std::optional<std::future<HttpReply>> holding;
    if (c.run_waits_for_a_worker) {
      holding = route.post(R"({"alone":1})");
      ASSERT_TRUE(eventually([&] { return route.runs() == 1; }, 10s));
    }
    std::vector<std::future<HttpReply>> replies;
    for (int i = 0; i < 3; ++i) replies.push_back(route.post(R"({"a":1})"));
    ASSERT_TRUE(eventually([&] { return route.joined() == 2 && route.runs() == 1; }, 10s))
        << "joined " << route.joined() << ", runs " << route.runs();

    std::thread releasing = route.release();
    EXPECT_TRUE(test_support::refuses_connections_within(route.port(), 10s));
    route.open_gate();
    releasing.join();
    if (holding) {
      EXPECT_EQ(holding->get().result_int(), 200);
    }
    std::vector<std::string> answers;
    for (auto& reply : replies) {
      const HttpReply answer = reply.get();
      EXPECT_EQ(answer.result_int(), c.status) << answer.body();
      answers.push_back(answer.body());
    }
    EXPECT_EQ(answers, std::vector<std::string>(3, answers.front()));
    EXPECT_EQ(route.runs(), 1);
  }
}

}  // namespace
}  // namespace brovanthe
