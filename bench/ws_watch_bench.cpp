// Pushed views against polling, in one run: WebSocket clients watch (or poll) a
// session that prints millisecond stamps as fast as it can and a session that
// prints nothing. The gateway runs in a child process so that its CPU time is
// read apart from the clients'. Two scenes, each with either road:
//   idle:  every client on the idle session;
//   flood: half the clients on the flooding session, half on the idle one.
// Polling clients ask for the 40-line tail every 1600 ms, as the desktop page
// asked for its active pane; watching clients send one `watch` of the same
// lines and read what is pushed. The clients offer permessage-deflate as
// browsers do; bytes are counted as on the wire. Prints per scene and road the
// bytes per client per second of each group, the gateway's CPU per second, the
// pushes (or replies) per client per second, and the stamp-to-client latency
// (p50, p99) of the flood's watchers.
// Usage: ws_watch_bench [seconds per scene (10)] [clients per group (20)]

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "flood_stamps.h"
#include "gateway_in_child.h"
#include "loopback_gateway.h"
#include "remote_gateway/ws_test_client.h"
#include "ws_frame_poller.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;
using bench::newest_stamp;
using bench::now_ms;
using nlohmann::json;

constexpr int kWindowLines = 40;
constexpr auto kPollPeriod = std::chrono::milliseconds(1600);

enum class Road { poll, push };

struct ClientTally {
  std::size_t bytes = 0;
  std::size_t messages = 0;
  std::vector<double> latencies;
};

// One client until `stop`; a watcher is cut from outside, as it may wait long for a push.
// Counts only while `counting`: the first views come whole as clients connect.
ClientTally run_client(std::uint16_t port, const std::string& id, Road road,
                       const std::atomic<bool>& counting, const std::atomic<bool>& stop,
                       std::mutex& clients_lock, std::vector<bench::WsFramePoller*>& clients) {
  bench::WsFramePoller client(port);
  {
    std::lock_guard lock(clients_lock);
    clients.push_back(&client);
  }
  ClientTally tally;
  const auto take = [&](const bench::WsFramePoller::Received& received) {
    const long long arrived = now_ms();
    if (!counting) return;
    tally.bytes += received.wire_bytes;
    ++tally.messages;
    const json message = json::parse(received.text);
    const json* view = nullptr;
    if (message["type"] == "terminal") view = &message["terminal"];
    if (message["type"] == "view" || message["type"] == "view_changes") view = &message["view"];
    if (view) {
      if (const long long stamp = newest_stamp(*view))
        tally.latencies.push_back(static_cast<double>(arrived - stamp));
    }
  };
  try {
    if (road == Road::poll) {
      const std::string ask =
          json{{"type", "snapshot"}, {"session_id", id}, {"line_count", kWindowLines}}.dump();
      auto next = Clock::now();
      while (!stop) {
        client.send_text(ask);
        take(client.next_message());
        next += kPollPeriod;
        while (!stop && Clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else {
      client.send_text(
          json{{"type", "watch"}, {"session_id", id}, {"start_line", nullptr}, {"line_count", kWindowLines}}
              .dump());
      while (!stop) take(client.next_message());
    }
  } catch (const std::exception&) {
    // cut at the end of the scene
  }
  std::lock_guard lock(clients_lock);
  std::erase(clients, &client);
  return tally;
}

struct GroupResult {
  double bytes_per_client_second = 0;
  double messages_per_client_second = 0;
  std::vector<double> latencies;
};

struct SceneResult {
  double cpu_per_second = 0;
  GroupResult flood;
  GroupResult idle;
};

SceneResult run_scene(std::uint16_t port, const bench::GatewayInChild& gateway, const std::string& flood_id,
                      const std::string& idle_id, int flood_clients, int idle_clients, Road road,
                      int seconds) {
  std::atomic<bool> counting = false;
  std::atomic<bool> stop = false;
  std::mutex lock;
  std::vector<bench::WsFramePoller*> clients;
  std::vector<ClientTally> flood_tallies(static_cast<std::size_t>(flood_clients));
  std::vector<ClientTally> idle_tallies(static_cast<std::size_t>(idle_clients));
  std::vector<std::thread> threads;
  for (auto& tally : flood_tallies)
    threads.emplace_back([&] { tally = run_client(port, flood_id, road, counting, stop, lock, clients); });
  for (auto& tally : idle_tallies)
    threads.emplace_back([&] { tally = run_client(port, idle_id, road, counting, stop, lock, clients); });
  // The first seconds connect and send the first views whole: they are not counted.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  counting = true;
  const auto start = Clock::now();
  const double cpu_before = gateway.cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  SceneResult result;
  result.cpu_per_second = (gateway.cpu_seconds() - cpu_before) / elapsed;
  counting = false;
  stop = true;
  {
    std::lock_guard guard(lock);
    for (auto* client : clients) client->cut();
  }
  for (auto& thread : threads) thread.join();
  const auto group = [&](const std::vector<ClientTally>& tallies) {
    GroupResult out;
    if (tallies.empty()) return out;
    std::size_t bytes = 0, messages = 0;
    for (const auto& tally : tallies) {
      bytes += tally.bytes;
      messages += tally.messages;
      out.latencies.insert(out.latencies.end(), tally.latencies.begin(), tally.latencies.end());
    }
    const double clients_seconds = static_cast<double>(tallies.size()) * elapsed;
    out.bytes_per_client_second = static_cast<double>(bytes) / clients_seconds;
    out.messages_per_client_second = static_cast<double>(messages) / clients_seconds;
    return out;
  };
  result.flood = group(flood_tallies);
  result.idle = group(idle_tallies);
  return result;
}

void print_scene(const char* scene, const char* road, const SceneResult& result, bool with_flood) {
  fmt::print("{:<6} {:<5} gateway CPU {:6.1f} ms/s", scene, road, 1000 * result.cpu_per_second);
  if (with_flood) {
    fmt::print(" | flood: {:8.0f} B/client/s, {:5.1f} msg/client/s, latency p50 {:6.0f} ms p99 {:6.0f} ms",
               result.flood.bytes_per_client_second, result.flood.messages_per_client_second,
               bench::percentile(result.flood.latencies, 0.5),
               bench::percentile(result.flood.latencies, 0.99));
  }
  fmt::print(" | idle: {:6.0f} B/client/s\n", result.idle.bytes_per_client_second);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int group = argc > 2 ? std::atoi(argv[2]) : 20;

  const bench::GatewayInChild gateway;
  const std::uint16_t port = gateway.port();
  if (port == 0) return 1;

  {
    test_support::WsTestClient control(port);
    control.read_json();
    const auto create = [&] {
      return control.ask({{"type", "create_session"}, {"target", "shell"}})["workspace"]["active_session_id"]
          .get<std::string>();
    };
    const std::string idle = create();
    const std::string flood = create();
    control.ask({{"type", "resize"}, {"session_id", flood}, {"columns", 100}, {"rows", 40}});
    control.ask({{"type", "resize"}, {"session_id", idle}, {"columns", 100}, {"rows", 40}});
    std::this_thread::sleep_for(std::chrono::seconds(1));

    fmt::print("{} clients per group, {}-line tails, {} s per scene; polling every {} ms\n", group,
               kWindowLines, seconds, kPollPeriod.count());
    const auto idle_poll = run_scene(port, gateway, flood, idle, 0, 2 * group, Road::poll, seconds);
    print_scene("idle", "poll", idle_poll, false);
    const auto idle_push = run_scene(port, gateway, flood, idle, 0, 2 * group, Road::push, seconds);
    print_scene("idle", "push", idle_push, false);

    control.ask({{"type", "input"},
                 {"session_id", flood},
                 {"data",
                  "python3 -c 'import sys,time\nw=sys.stdout.write\nwhile True: w(\"%d flood "
                  "........................................\\n\" % (time.time_ns()//1000000))'\r"}});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto flood_poll = run_scene(port, gateway, flood, idle, group, group, Road::poll, seconds);
    print_scene("flood", "poll", flood_poll, true);
    const auto flood_push = run_scene(port, gateway, flood, idle, group, group, Road::push, seconds);
    print_scene("flood", "push", flood_push, true);
    control.ask({{"type", "input"}, {"session_id", flood}, {"data", "\x03"}});

    const auto ratio = [](double push, double poll) { return poll > 0 ? push / poll : 0.0; };
    fmt::print("idle:  bytes push/poll {:.2f}, CPU push/poll {:.2f} (goal <= 1)\n",
               ratio(idle_push.idle.bytes_per_client_second, idle_poll.idle.bytes_per_client_second),
               ratio(idle_push.cpu_per_second, idle_poll.cpu_per_second));
    fmt::print(
        "flood: bytes push/poll {:.2f}, CPU push/poll {:.2f} (goal <= 2); push latency p50 {:.0f} ms "
        "(goal <= 100), p99 {:.0f} ms\n",
        ratio(flood_push.flood.bytes_per_client_second + flood_push.idle.bytes_per_client_second,
              flood_poll.flood.bytes_per_client_second + flood_poll.idle.bytes_per_client_second),
        ratio(flood_push.cpu_per_second, flood_poll.cpu_per_second),
        bench::percentile(flood_push.flood.latencies, 0.5),
        bench::percentile(flood_push.flood.latencies, 0.99));
  }
}
