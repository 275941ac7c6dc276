/*
 * Drives run_health_check against real loopback HTTP servers while time is faked, so five seconds
 * of retries pass without waiting. The helper check() hands it a FakeClock, collects each reported
 * line and copies the pauses out at the end; the tests compare these with what the stub servers
 * received. The stop test calls run_health_check itself on a second thread, because it must raise
 * the flag while a request is under way.
 */
#include "app/program/health_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/loopback_http_server.h"
#include "test_support/eventually.h"
#include "test_support/scoped_env.h"

namespace brovanthe {
namespace {

using fakes::HttpReply;
using fakes::LoopbackHttpServer;
using fakes::ReceivedRequest;
using std::chrono::milliseconds;

// Time moves only when the check sleeps; each pause is recorded.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  std::vector<milliseconds> pauses;
  std::function<void()> on_pause;

  // Both functions capture this, so the FakeClock must stay in place for as long as the returned
  // clock is used. The pause is recorded and the time advanced before on_pause runs, so a hook
  // already sees the current pause counted.
  HealthCheckClock clock() {
    return {.now = [this] { return now; },
            .sleep =
                [this](milliseconds pause) {
                  pauses.push_back(pause);
                  now += pause;
                  if (on_pause) on_pause();
                }};
  }
};

// Must equal the instance_id in kOwnReply: a 2xx counts as success only when the two agree.
constexpr const char* kInstanceId = "this-start";
const std::string kOwnReply = R"({"listen":"127.0.0.1:0","instance_id":"this-start"})";

// Answers with the given statuses in turn, the last one from then on, each with `body`.
std::unique_ptr<LoopbackHttpServer> stub_answering(std::vector<int> statuses, std::uint16_t port = 0,
                                                   std::string body = kOwnReply) {
  // The handler lives on in the server after this function returns, so the counter and its mutex
  // are shared pointers; they also let a lambda with read-only captures change the count.
  auto served = std::make_shared<std::size_t>(0);
  auto mutex = std::make_shared<std::mutex>();
  return std::make_unique<LoopbackHttpServer>(port, [=](const ReceivedRequest&) {
    std::lock_guard lock(*mutex);
    // With {503, 404, 200} the requests take index 0, 1, 2 and then stay at 2. The list needs at
    // least one status, as index 0 is read on the first request.
    const int status = statuses[std::min(*served, statuses.size() - 1)];
    ++*served;
    return HttpReply{.status = status, .body = body};
  });
}

std::uint16_t port_of(const std::string& base_url) {
  return static_cast<std::uint16_t>(std::stoi(base_url.substr(base_url.rfind(':') + 1)));
}

struct CheckRun {
  std::vector<std::string> lines;
  std::vector<milliseconds> pauses;
};

CheckRun check(const std::string& url, FakeClock& clock) {
  CheckRun run;
  // Not raised here, so a run through this helper ends by success or by the deadline.
  const platform::StopFlag never;
  run_health_check(
      url, kInstanceId, clock.clock(), [&](std::string_view line) { run.lines.emplace_back(line); }, never);
  run.pauses = clock.pauses;
  return run;
}

TEST(HealthCheck, WritesAPendingLineForEachAnswerBeforeTheFirst2xx) {
  struct Case {
    const char* name;
    std::vector<int> statuses;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"at once", {200}, {"desktop health check ok"}},
      {"after two refusals",
       {503, 404, 200},
       {"desktop health check pending status=503 Service Unavailable",
        "desktop health check pending status=404 Not Found", "desktop health check ok"}},
      {"a code without a phrase",
       {599, 299},
       {"desktop health check pending status=599 <unknown status code>", "desktop health check ok"}},
  };
  for (const Case& c : cases) {
    auto stub = stub_answering(c.statuses);
    FakeClock clock;
    const CheckRun run = check(stub->base_url() + "/api/health", clock);
    EXPECT_EQ(run.lines, c.lines) << c.name;
    // A pause follows each pending line and none follows the success: three lines mean two pauses
    // of 250 ms.
    EXPECT_EQ(run.pauses, std::vector<milliseconds>(c.lines.size() - 1, milliseconds(250))) << c.name;
    for (const auto& request : stub->requests()) {
      EXPECT_EQ(request.method, "GET") << c.name;
      EXPECT_EQ(request.target, "/api/health") << c.name;
    }
  }
}

// Attempts at 0, 250 ms, ..., 5 s: the one at the deadline is the last.
TEST(HealthCheck, GivesUpAfterFiveSecondsOfAnswersThatAreNot2xx) {
  auto stub = stub_answering({404});
  FakeClock clock;
  const CheckRun run = check(stub->base_url() + "/api/health", clock);
  // 5000 ms in steps of 250 ms make 20 pauses; with one attempt before each and a last one at the
  // deadline, that is 21 pending lines, then the timeout line.
  std::vector<std::string> expected(21, "desktop health check pending status=404 Not Found");
  expected.push_back("desktop health check timeout");
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.pauses.size(), 20u);
  EXPECT_EQ(stub->requests().size(), 21u);
}

// Another program on the same address answers, even with a 2xx: only this start's gateway counts.
TEST(HealthCheck, AnAnswerWithoutThisStartsInstanceIdIsNoSuccess) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"another instance", R"({"listen":"127.0.0.1:0","instance_id":"other-start"})"},
      {"a gateway without an id", R"({"listen":"127.0.0.1:0"})"},
      {"an id that is no text", R"({"instance_id":7})"},
      {"not JSON", "ok"},
  };
  for (const Case& c : cases) {
    auto stub = stub_answering({200}, 0, c.body);
    FakeClock clock;
    const CheckRun run = check(stub->base_url() + "/api/health", clock);
    // 21 pending lines and the timeout: a foreign answer is retried like a refused one and does
    // not end the check early.
    ASSERT_EQ(run.lines.size(), 22u) << c.name;
    EXPECT_EQ(run.lines.front(), "desktop health check pending: answered by another process") << c.name;
    EXPECT_EQ(run.lines.back(), "desktop health check timeout") << c.name;
  }
}

// A gateway that is not listening yet: refused connections are pending lines with the
// client's error, and the check goes on until the port answers.
TEST(HealthCheck, WaitsForAGatewayThatIsNotListeningYet) {
  // The temporary server is gone at the end of this statement, which leaves a port number that was
  // just usable and where nothing listens now.
  const std::uint16_t port = port_of(stub_answering({200})->base_url());
  FakeClock clock;
  std::unique_ptr<LoopbackHttpServer> late;
  clock.on_pause = [&] {
    // The hook runs after the pause is recorded, so the server appears after the second refused
    // attempt and the third one finds it.
    if (clock.pauses.size() == 2) late = stub_answering({200}, port);
  };
  const CheckRun run = check("http://127.0.0.1:" + std::to_string(port) + "/api/health", clock);
  ASSERT_EQ(run.lines.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(run.lines[i].starts_with("desktop health check pending: ")) << run.lines[i];
    EXPECT_GT(run.lines[i].size(), std::string("desktop health check pending: ").size());
  }
  EXPECT_EQ(run.lines[2], "desktop health check ok");
}

// A proxy could not reach this machine's gateway: the check goes to it directly.
TEST(HealthCheck, GoesToTheGatewayPastAnyProxyOfTheEnvironment) {
  // Had the check gone through the proxy, its 502 would show as a pending line and its request
  // list would not be empty.
  auto proxy = stub_answering({502});
  auto gateway = stub_answering({200});
  // The no_proxy variables are unset because an exemption for loopback in them would let this test
  // pass even if the check obeyed the proxy settings.
  const test_support::ScopedEnv env({{"http_proxy", proxy->base_url()},
                                     {"HTTP_PROXY", proxy->base_url()},
                                     {"all_proxy", proxy->base_url()},
                                     {"no_proxy", std::nullopt},
                                     {"NO_PROXY", std::nullopt}});
  FakeClock clock;
  const CheckRun run = check(gateway->base_url() + "/api/health", clock);
  EXPECT_EQ(run.lines, std::vector<std::string>{"desktop health check ok"});
  EXPECT_TRUE(proxy->requests().empty());
}

// Nothing ever listens on the port again, so the 21 attempts end in client errors before the
// timeout line; no HTTP status is involved.
TEST(HealthCheck, ANeverAnsweringAddressTimesOutWithTheClientsErrors) {
  const std::uint16_t port = port_of(stub_answering({200})->base_url());
  FakeClock clock;
  const CheckRun run = check("http://127.0.0.1:" + std::to_string(port) + "/api/health", clock);
  ASSERT_EQ(run.lines.size(), 22u);
  EXPECT_TRUE(run.lines.front().starts_with("desktop health check pending: "));
  EXPECT_EQ(run.lines.back(), "desktop health check timeout");
}

// A stop request during the start: the check, stalled on a gateway that does not answer, ends at
// the next attempt instead of at its deadline, and the request under way ends with the stop.
TEST(HealthCheck, EndsOnceTheStopIsRaised) {
  fakes::LoopbackHttpServer stalled(0, [](const ReceivedRequest&) { return HttpReply{}; });
  // Far longer than the 20 second request limit below, so no reply can end the request before the
  // stop does.
  stalled.delay_replies(std::chrono::minutes(10));
  platform::StopFlag stop;
  FakeClock clock;
  std::vector<std::string> lines;
  std::thread check_thread([&] {
    run_health_check(stalled.base_url() + "/api/health", kInstanceId, clock.clock(),
                     [&](std::string_view line) { lines.emplace_back(line); }, stop,
                     {.request_limit = std::chrono::seconds(20)});
  });
  // The stop waits until the server holds the request; raised earlier, it could end the check
  // before anything was sent, and the first expected line would be missing.
  ASSERT_TRUE(
      test_support::eventually([&] { return !stalled.requests().empty(); }, std::chrono::seconds(30)));
  stop.raise();
  // The check thread writes lines without a lock, so they are read only after the join.
  check_thread.join();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "desktop health check pending: request stopped: the program is closing");
  EXPECT_EQ(lines[1], "desktop health check stopped: the program is closing");
  // One request in all: the stop ended the check before a second attempt.
  EXPECT_EQ(stalled.requests().size(), 1u);
}

}  // namespace
}  // namespace brovanthe
