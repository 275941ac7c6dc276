// The gateway under the attacks it must shrug off, one after another, with
// the figures that show it did: the largest window a client can ask for
// (reply bytes, time), /api/health while eight clients send 10 MB messages
// (latency), 1,014 idle WebSockets (descriptors, /api/health still answered),
// and 20 clients that never read their replies (resident memory, and again
// after the write time-out dropped them).
// Usage: gateway_abuse_bench

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback_gateway.h"
#include "platform/descriptor_limit.h"
#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/ws_test_client.h"
#include "resident_memory.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;
using test_support::TestClient;
using test_support::WsTestClient;
namespace http = test_support::http;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Listing the folder opens a descriptor of its own, which is counted too. It cancels out when two
// counts are subtracted.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Each call opens a new connection, so the figure includes connecting as well as the reply. Any
// status but 200 throws and ends the whole bench through main.
double health_milliseconds(std::uint16_t port) {
  const auto start = Clock::now();
  TestClient client(port);
  if (client.send(http::verb::get, "/api/health").result_int() != 200)
    throw std::runtime_error("health failed");
  return milliseconds_since(start);
}

// A session of 1,000 columns with 6,000 coloured lines of scrollback.
std::string wide_coloured_session(WsTestClient& client) {
  const auto reply = client.ask({{"type", "create_session"}, {"target", "shell"}, {"cwd", "/"}});
  const std::string id = reply["workspace"]["active_session_id"];
  client.ask({{"type", "resize"}, {"session_id", id}, {"columns", 1000}, {"rows", 50}});
  client.ask({{"type", "input"},
              {"session_id", id},
              {"data",
               "i=0; while [ $i -lt 6000 ]; do printf '\\033[4%dm%01000d\\033[0m\\n' $((i % 8)) $i; "
               "i=$((i+1)); done; echo do''ne\r"}});
  // The shell echoes the typed command as do''ne but prints done, so a match means the loop has
  // finished and not merely been typed. There is no time limit: this waits until the marker
  // appears.
  while (client.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 60}})["terminal"]["plain_text"]
             .get<std::string>()
             .find("\ndone") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return id;
}

// The reply is kept as raw text because its size in bytes is one of the figures. The line count
// shows how many of the 5,000 lines asked for were given.
void largest_window(std::uint16_t port) {
  WsTestClient client(port);
  client.read_json();
  const std::string id = wide_coloured_session(client);
  const auto start = Clock::now();
  client.send_text(
      nlohmann::json{{"type", "snapshot"}, {"session_id", id}, {"start_line", 0}, {"line_count", 5000}}
          .dump());
  const std::string reply = client.read_text();
  fmt::print("largest window: {:.1f} MiB in {:.0f} ms ({} lines of {} asked)\n", reply.size() / 1048576.0,
             milliseconds_since(start), nlohmann::json::parse(reply)["terminal"]["lines"].size(), 5000);
}

void health_under_large_messages(std::uint16_t port) {
  // The filler is 10 << 20, or 10,485,760, letters. It is built once and shared by all the
  // senders.
  const std::string junk = nlohmann::json{{"type", "ping"}, {"junk", std::string(10 << 20, 'j')}}.dump();
  std::atomic<bool> done = false;
  std::vector<std::thread> senders;
  for (int i = 0; i < 8; ++i) {
    // Each sender waits for a reply before sending again, so at most eight of these messages are
    // under way at a time. The threads use junk and done by reference and must be joined before
    // this function returns.
    senders.emplace_back([&] {
      WsTestClient client(port);
      client.read_json();
      while (!done) client.ask(nlohmann::json::parse(junk));
    });
  }
  // Half a second lets the senders get going, so the first samples are already taken under load.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> samples;
  for (int i = 0; i < 40; ++i) samples.push_back(health_milliseconds(port));
  done = true;
  for (auto& sender : senders) sender.join();
  fmt::print("/api/health with eight clients sending 10 MB messages: p50 {:.1f} ms, max {:.1f} ms\n",
             bench::percentile(samples, 0.5), bench::percentile(samples, 1.0));
}

void idle_websockets(std::uint16_t port) {
  const std::size_t before = open_descriptors();
  std::vector<std::unique_ptr<WsTestClient>> idle;
  // The vector keeps every connection open while the figures are taken. Client and gateway share
  // this process, so each connection costs two descriptors, about 2,028 in all.
  for (int i = 0; i < 1014; ++i) idle.push_back(std::make_unique<WsTestClient>(port));
  fmt::print(
      "1,014 idle WebSockets: {} descriptors more in this process (both ends), /api/health {:.1f} ms\n",
      open_descriptors() - before, health_milliseconds(port));
}

void clients_that_never_read(std::uint16_t port) {
  // Taken here and not at the start of the program, so memory left by earlier steps is not counted
  // as growth. The new session's scrollback is counted.
  const std::size_t before = bench::own_resident_bytes();
  WsTestClient setup(port);
  setup.read_json();
  const std::string id = wide_coloured_session(setup);
  const std::string request = nlohmann::json{
      {"type", "snapshot"},
      {"session_id", id},
      {"start_line", 0},
      {"line_count", 5000}}.dump();
  std::vector<std::unique_ptr<WsTestClient>> silent;
  for (int i = 0; i < 20; ++i) {
    silent.push_back(std::make_unique<WsTestClient>(port));
    // Nothing is read back, so 20 clients with five requests each leave up to 100 large replies
    // for the gateway to hold or drop.
    for (int j = 0; j < 5; ++j) silent.back()->send_text(request);
  }
  std::this_thread::sleep_for(std::chrono::seconds(20));
  const std::size_t held = bench::own_resident_bytes();
  std::this_thread::sleep_for(std::chrono::seconds(50));
  // Converting to double before subtracting lets a fall below the starting size show as a negative
  // number instead of wrapping round.
  fmt::print("20 clients never reading: resident +{:.0f} MiB after 20 s, +{:.0f} MiB after 70 s\n",
             (static_cast<double>(held) - before) / 1048576.0,
             (static_cast<double>(bench::own_resident_bytes()) - before) / 1048576.0);
}

}  // namespace

int main() {
  try {
    // This must come before the gateway and its clients, since the idle step alone needs about
    // 2,000 descriptors.
    platform::raise_descriptor_limit();
    // One gateway serves all four steps, so each also shows that it still works after the one
    // before.
    bench::LoopbackGateway gateway;
    largest_window(gateway.port());
    health_under_large_messages(gateway.port());
    idle_websockets(gateway.port());
    clients_that_never_read(gateway.port());
    return 0;
  } catch (const std::exception& error) {
    fmt::print(stderr, "gateway_abuse_bench: {}\n", error.what());
    return 1;
  }
}
