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

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "gateway_in_child.h"
#include "loopback_gateway.h"
#include "remote_gateway/ws_test_client.h"
#include "watch_clients.h"

namespace {

using namespace brovanthe;
using bench::Road;
using bench::SceneResult;

struct Scene {
  SceneResult result;
  const bench::GroupResult& flood() const { return result.groups[0]; }
  const bench::GroupResult& idle() const { return result.groups[1]; }
};

Scene run_scene(std::uint16_t port, const bench::GatewayInChild& gateway, const std::string& flood_id,
                const std::string& idle_id, int flood_clients, int idle_clients, Road road, int seconds) {
  return {bench::run_scene(
      port, [&] { return gateway.cpu_seconds(); }, {{flood_id, flood_clients}, {idle_id, idle_clients}}, road,
      seconds)};
}

void print_scene(const char* scene, const char* road, const Scene& scene_result, bool with_flood) {
  const SceneResult& result = scene_result.result;
  fmt::print("{:<6} {:<5} gateway CPU {:6.1f} ms/s", scene, road, 1000 * result.cpu_per_second);
  if (with_flood) {
    fmt::print(" | flood: {:8.0f} B/client/s, {:5.1f} msg/client/s, latency p50 {:6.0f} ms p99 {:6.0f} ms",
               scene_result.flood().bytes_per_client_second, scene_result.flood().messages_per_client_second,
               bench::percentile(scene_result.flood().latencies, 0.5),
               bench::percentile(scene_result.flood().latencies, 0.99));
  }
  fmt::print(" | idle: {:6.0f} B/client/s\n", scene_result.idle().bytes_per_client_second);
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
               bench::kWatchedLines, seconds, bench::kPollPeriod.count());
    const auto idle_poll = run_scene(port, gateway, flood, idle, 0, 2 * group, Road::poll, seconds);
    print_scene("idle", "poll", idle_poll, false);
    const auto idle_push = run_scene(port, gateway, flood, idle, 0, 2 * group, Road::push, seconds);
    print_scene("idle", "push", idle_push, false);

    control.ask({{"type", "input"}, {"session_id", flood}, {"data", bench::flood_command()}});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto flood_poll = run_scene(port, gateway, flood, idle, group, group, Road::poll, seconds);
    print_scene("flood", "poll", flood_poll, true);
    const auto flood_push = run_scene(port, gateway, flood, idle, group, group, Road::push, seconds);
    print_scene("flood", "push", flood_push, true);
    control.ask({{"type", "input"}, {"session_id", flood}, {"data", "\x03"}});

    const auto ratio = [](double push, double poll) { return poll > 0 ? push / poll : 0.0; };
    fmt::print("idle:  bytes push/poll {:.2f}, CPU push/poll {:.2f} (goal <= 1)\n",
               ratio(idle_push.idle().bytes_per_client_second, idle_poll.idle().bytes_per_client_second),
               ratio(idle_push.result.cpu_per_second, idle_poll.result.cpu_per_second));
    fmt::print(
        "flood: bytes push/poll {:.2f}, CPU push/poll {:.2f} (goal <= 2); push latency p50 {:.0f} ms "
        "(goal <= 100), p99 {:.0f} ms\n",
        ratio(flood_push.flood().bytes_per_client_second + flood_push.idle().bytes_per_client_second,
              flood_poll.flood().bytes_per_client_second + flood_poll.idle().bytes_per_client_second),
        ratio(flood_push.result.cpu_per_second, flood_poll.result.cpu_per_second),
        bench::percentile(flood_push.flood().latencies, 0.5),
        bench::percentile(flood_push.flood().latencies, 0.99));
  }
}
