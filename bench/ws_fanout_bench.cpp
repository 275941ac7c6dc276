// Fan-out over /ws: 10 sessions print without pause while 100 WebSocket
// clients each ask for a 96-line tail of one of them every 100 ms (or another period). The
// gateway runs in a child process so that its CPU time can be read apart
// from the clients'. Prints snapshot replies per second, the reply latency
// (p50, p99, max), the gateway's CPU share, and the sessions' output rate
// with the clients beside the rate without any.
// The clients offer permessage-deflate, as browsers do, but do not inflate
// the replies: they stand in for phones, whose work is done elsewhere.
// Usage: ws_fanout_bench [seconds with clients (20)] [clients (100)] [sessions (10)] [poll period ms (100)]

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gateway_in_child.h"
#include "loopback_gateway.h"
#include "remote_gateway/ws_test_client.h"
#include "ws_frame_poller.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;

constexpr auto kBaseline = std::chrono::seconds(5);
constexpr int kWindowLines = 96;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The sessions, each printing numbered lines; their counters tell the output rate.
class BusySessions {
 public:
  BusySessions(std::uint16_t port, int count) : control_(port) {
    control_.read_json();
    for (int i = 0; i < count; ++i) {
      const auto created = control_.ask({{"type", "create_session"}, {"target", "shell"}});
      ids_.push_back(created["workspace"]["active_session_id"]);
      control_.ask(
          {{"type", "input"},
           {"session_id", ids_.back()},
           {"data", "i=0; while :; do i=$((i+1)); echo \"busy $i ..........................\"; done\r"}});
    }
  }

  const std::vector<std::string>& ids() const { return ids_; }

  // The sum over the sessions of the highest line number on screen.
  unsigned long long lines_printed() {
    unsigned long long total = 0;
    for (const auto& id : ids_) {
      const auto reply = control_.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 4}});
      std::istringstream text(reply["terminal"]["plain_text"].get<std::string>());
      unsigned long long highest = 0;
      for (std::string word; text >> word;) {
        if (word == "busy" && text >> word && std::all_of(word.begin(), word.end(), ::isdigit)) {
          highest = std::max(highest, std::stoull(word));
        }
      }
      total += highest;
    }
    return total;
  }

 private:
  test_support::WsTestClient control_;
  std::vector<std::string> ids_;
};

// Asks for the window every period until `stop`; gives the latencies in ms.
std::vector<double> poll_window(std::uint16_t port, std::string id, std::chrono::milliseconds period,
                                const std::atomic<bool>& stop) {
  bench::WsFramePoller client(port);
  const std::string ask =
      nlohmann::json({{"type", "snapshot"}, {"session_id", id}, {"line_count", kWindowLines}}).dump();
  std::vector<double> latencies;
  auto next = Clock::now();
  while (!stop) {
    const auto start = Clock::now();
    constexpr std::string_view kTerminalReply = R"({"type":"terminal")";
    if (client.ask_for_prefix(ask, kTerminalReply.size()) != kTerminalReply)
      throw std::runtime_error("no terminal reply");
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    next = std::max(next + period, Clock::now());
    std::this_thread::sleep_until(next);
  }
  return latencies;
}

struct Phase {
  double seconds = 0;
  double lines_per_second = 0;
  double gateway_cpu = 0;  // cores
};

template <typename During>
Phase measure(BusySessions& sessions, const bench::GatewayInChild& gateway, During during) {
  const auto lines_before = sessions.lines_printed();
  const double cpu_before = gateway.cpu_seconds();
  const auto start = Clock::now();
  during();
  Phase phase;
  phase.seconds = seconds_since(start);
  phase.gateway_cpu = (gateway.cpu_seconds() - cpu_before) / phase.seconds;
  phase.lines_per_second = static_cast<double>(sessions.lines_printed() - lines_before) / phase.seconds;
  return phase;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int client_count = argc > 2 ? std::atoi(argv[2]) : 100;
  const int session_count = argc > 3 ? std::atoi(argv[3]) : 10;
  const std::chrono::milliseconds period(argc > 4 ? std::atoi(argv[4]) : 100);

  const bench::GatewayInChild gateway;
  const std::uint16_t port = gateway.port();
  if (port == 0) return 1;

  std::vector<double> latencies;
  Phase quiet;
  Phase busy;
  {
    BusySessions sessions(port, session_count);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    quiet = measure(sessions, gateway, [] { std::this_thread::sleep_for(kBaseline); });

    std::atomic<bool> stop = false;
    std::mutex merge;
    busy = measure(sessions, gateway, [&] {
      std::vector<std::thread> clients;
      for (int i = 0; i < client_count; ++i) {
        clients.emplace_back([&, i] {
          const auto& id = sessions.ids()[static_cast<std::size_t>(i % session_count)];
          auto mine = poll_window(port, id, period, stop);
          std::lock_guard lock(merge);
          latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
      }
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      stop = true;
      for (auto& client : clients) client.join();
    });
  }

  const double p99 = bench::percentile(latencies, 0.99);
  const double ratio = busy.lines_per_second / quiet.lines_per_second;
  const auto cores = std::max(1u, std::thread::hardware_concurrency());
  fmt::print("{} clients x {} sessions, {}-line tail every {} ms, {:.1f} s\n", client_count, session_count,
             kWindowLines, period.count(), busy.seconds);
  fmt::print("snapshot replies: {:.0f}/s\n", static_cast<double>(latencies.size()) / busy.seconds);
  fmt::print("reply latency: p50 {:.2f} ms  p99 {:.2f} ms  max {:.2f} ms\n",
             bench::percentile(latencies, 0.5), p99, bench::percentile(latencies, 1.0));
  fmt::print("gateway CPU: {:.0f}% of one core ({:.0f}% of {} cores); without clients {:.0f}% of one core\n",
             100 * busy.gateway_cpu, 100 * busy.gateway_cpu / cores, cores, 100 * quiet.gateway_cpu);
  fmt::print("session output: {:.0f} lines/s with clients, {:.0f} lines/s without ({:.2f}x)\n",
             busy.lines_per_second, quiet.lines_per_second, ratio);
  // Polls at the control page's 800 ms pace are held to 50 ms; fast polls (100 ms) to 200 ms.
  const double p99_goal = period >= std::chrono::milliseconds(800) ? 50 : 200;
  fmt::print("goal p99 <= {:.0f} ms: {}; goal output >= 0.8x: {}\n", p99_goal,
             p99 <= p99_goal ? "met" : "NOT met", ratio >= 0.8 ? "met" : "NOT met");
}
