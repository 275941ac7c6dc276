// Many watchers of one flooding session, today's build beside this one in the same run: each build's
// gateway server program (tests/gateway_test_server) runs in a child process in a session of its
// own; one `sh` session prints millisecond stamps as fast as `python3` can write them, and 20, then
// 100 WebSocket clients watch its 40-line tail. Prints per build and client count the stamp-to-
// client latency (p50, p99), the bytes per client per second as on the wire (the clients offer
// permessage-deflate as browsers do) and the gateway's CPU per second.
// Usage: ws_watchers_bench [seconds per scene (10)] [reference gateway_test_server
// (build/reference/tests/gateway_test_server)] [this build's (beside this bench's build folder)]

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gateway_in_child.h"
#include "loopback_gateway.h"
#include "remote_gateway/ws_test_client.h"
#include "watch_clients.h"

namespace {

using namespace brovanthe;

struct Row {
  std::string build;
  int clients = 0;
  bench::SceneResult scene;
};

// Every client count against one build; nothing when its program does not start.
std::vector<Row> measure(const std::string& build, const std::string& program, const std::vector<int>& counts,
                         int seconds) {
  const bench::GatewayInChild gateway(program);
  if (gateway.port() == 0) {
    fmt::print(stderr, "{}: {} did not start\n", build, program);
    return {};
  }
  test_support::WsTestClient control(gateway.port());
  control.read_json();
  const std::string flood =
      control.ask({{"type", "create_session"}, {"target", "shell"}})["workspace"]["active_session_id"];
  control.ask({{"type", "resize"}, {"session_id", flood}, {"columns", 100}, {"rows", 40}});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  control.ask({{"type", "input"}, {"session_id", flood}, {"data", bench::flood_command()}});
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::vector<Row> rows;
  for (const int clients : counts) {
    rows.push_back({build, clients,
                    bench::run_scene(
                        gateway.port(), [&] { return gateway.cpu_seconds(); }, {{flood, clients}},
                        bench::Road::push, seconds)});
  }
  control.ask({{"type", "input"}, {"session_id", flood}, {"data", "\x03"}});
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  // This bench is build/<kind>/bench/ws_watchers_bench.
  const std::filesystem::path build =
      std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
  const std::string reference =
      argc > 2 ? argv[2] : (build.parent_path() / "reference" / "tests" / "gateway_test_server").string();
  const std::string ours = argc > 3 ? argv[3] : (build / "tests" / "gateway_test_server").string();
  const std::vector<int> counts{20, 100};

  std::vector<Row> rows;
  if (std::filesystem::exists(reference)) {
    for (auto& row : measure("today", reference, counts, seconds)) rows.push_back(std::move(row));
  } else {
    fmt::print(stderr, "no reference server at {}: this build alone\n", reference);
  }
  for (auto& row : measure("this", ours, counts, seconds)) rows.push_back(std::move(row));

  fmt::print("{} s per scene, {}-line tails of one flooding session, pushed\n", seconds,
             bench::kWatchedLines);
  fmt::print("{:<6} {:>7} {:>9} {:>9} {:>14} {:>10} {:>15}\n", "build", "clients", "p50 ms", "p99 ms",
             "B/client/s", "msg/cl/s", "gateway CPU ms/s");
  for (const Row& row : rows) {
    const bench::GroupResult& group = row.scene.groups.front();
    fmt::print("{:<6} {:>7} {:>9.0f} {:>9.0f} {:>14.0f} {:>10.1f} {:>15.0f}\n", row.build, row.clients,
               bench::percentile(group.latencies, 0.5), bench::percentile(group.latencies, 0.99),
               group.bytes_per_client_second, group.messages_per_client_second,
               1000 * row.scene.cpu_per_second);
  }
  fmt::print("goal at 100 clients: p50 <= 50 ms, p99 <= 400 ms, bytes per client no higher than today\n");
}
