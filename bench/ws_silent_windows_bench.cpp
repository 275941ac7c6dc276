// Clients that never read, each watching a window of its own: one `sh` session prints millisecond
// stamps as fast as `python3` can write them; once it keeps 10,000 lines, 200 WebSocket clients
// each watch their own 4000 lines of it (starts 20 lines apart) and never read, while one client
// watches the session's 40-line tail and reads everything. Today's build beside this one, each
// gateway server program in a child process. Prints per build the gateway's resident set before,
// at its highest while the clients are there, and 3 s after they have gone, and the reading
// client's pushes and its longest time without one while they were there.
// Usage: ws_silent_windows_bench [clients (200)] [seconds (15)] [reference gateway_test_server]
// [this build's]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "own_windows_stage.h"
#include "watch_clients.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::uint64_t kWindowLines = 4000;
constexpr std::uint64_t kWindowStep = 20;

void measure(const bench::Build& build, int clients, int seconds) {
  bench::OwnWindowsStage stage(build, {bench::flood_command()}, 10000);
  if (!stage.ready()) return;
  const std::string& flood = stage.sessions().front();
  bench::ResidentSampler& resident = stage.resident();
  const std::size_t before = resident.now();

  // The reading client, on a thread of its own until its connection is cut.
  test_support::WsTestClient reader(stage.port());
  reader.read_json();
  reader.send_text(
      json{{"type", "watch"}, {"session_id", flood}, {"start_line", nullptr}, {"line_count", 40}}.dump());
  std::mutex arrivals_lock;
  std::vector<Clock::time_point> arrivals;
  std::thread reading([&] {
    try {
      while (true) {
        const json message = reader.read_json();
        if (message["type"] != "view" && message["type"] != "view_changes") continue;
        std::lock_guard lock(arrivals_lock);
        arrivals.push_back(Clock::now());
      }
    } catch (const std::exception&) {
      // cut at the end
    }
  });

  std::vector<std::unique_ptr<test_support::WsTestClient>> silent;
  const auto start = Clock::now();
  for (int index = 0; index < clients && !resident.over_ceiling(); ++index) {
    try {
      silent.push_back(std::make_unique<test_support::WsTestClient>(stage.port()));
      silent.back()->send_text(bench::watch_lines(flood, index * kWindowStep, kWindowLines).dump());
    } catch (const std::exception& failure) {
      fmt::print(stderr, "silent client {}: {}\n", index, failure.what());
    }
  }
  const auto end = start + std::chrono::seconds(seconds);
  while (Clock::now() < end && !resident.over_ceiling())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool stopped = resident.over_ceiling();
  const auto left = Clock::now();
  const double stayed = std::chrono::duration<double>(left - start).count();
  const std::size_t highest = resident.highest();
  std::vector<Clock::time_point> seen;
  {
    std::lock_guard lock(arrivals_lock);
    seen = arrivals;
  }
  silent.clear();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::size_t after = resident.now();
  reader.stream().next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both);
  reading.join();

  // Between the clients' coming and their leaving: from the start to the first push, between
  // pushes, and from the last push to the end, when a gateway that stopped pushing shows its gap.
  double longest_gap = 0;
  int pushes = 0;
  auto previous = start;
  for (const auto arrival : seen) {
    if (arrival < start || arrival > left) continue;
    ++pushes;
    longest_gap = std::max(longest_gap, std::chrono::duration<double>(arrival - previous).count());
    previous = arrival;
  }
  longest_gap = std::max(longest_gap, std::chrono::duration<double>(left - previous).count());
  fmt::print(
      "{:>5}: resident before {:.0f} MB, highest {:.0f} MB (goal < 256 MB){}, {:.0f} MB 3 s after they left; "
      "reading client: {} pushes in {:.1f} s, longest gap {:.2f} s (goal <= 1 s)\n",
      build.name, bench::megabytes(before), bench::megabytes(highest),
      stopped ? fmt::format(", stopped over {:.0f} MB", bench::megabytes(bench::kResidentCeiling)) : "",
      bench::megabytes(after), pushes, stayed, longest_gap);
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 15;
  fmt::print("{} clients that never read, each watching its own {}-line window of one flooding session\n",
             clients, kWindowLines);
  for (const auto& build : bench::builds_to_measure(argc, argv, 3)) measure(build, clients, seconds);
}
