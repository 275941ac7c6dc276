// A storm of short connections, each watching a window of its own: one `sh` session prints
// millisecond stamps as fast as `python3` can write them; once it keeps 10,000 lines, four threads
// for 8 s open WebSocket connections that each watch their own 2000 to 4000 lines and leave
// without reading, while one client asks for a 2000-line snapshot again and again. Today's build
// beside this one, each gateway server program in a child process. Prints per build the
// connections made, the gateway's resident set before, at its highest, and 2 s and 10 s after the
// storm, and the longest snapshot answer during the storm and after it.
// Usage: ws_connection_storm_bench [seconds (8)] [reference gateway_test_server] [this build's]

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "own_windows_stage.h"
#include "watch_clients.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kStormThreads = 4;

void measure(const bench::Build& build, int seconds) {
  bench::OwnWindowsStage stage(build, {bench::flood_command()}, 10000);
  if (!stage.ready()) return;
  const std::string& flood = stage.sessions().front();
  bench::ResidentSampler& resident = stage.resident();
  const std::size_t before = resident.now();

  // The snapshot asker: the longest answer during the storm, and after it.
  std::atomic<bool> storming = true;
  std::atomic<bool> asking = true;
  double longest_during = 0;
  double longest_after = 0;
  std::atomic<int> asker_closed = 0;
  std::thread snapshots([&] {
    while (asking) {
      // At its connection cap the gateway closes the connection that waited longest for a request:
      // the asker connects again and asks on.
      try {
        test_support::WsTestClient asker(stage.port());
        asker.read_json();
        while (asking) {
          const bool during = storming;
          const auto asked = Clock::now();
          asker.send_text(
              json{{"type", "snapshot"}, {"session_id", flood}, {"start_line", 0}, {"line_count", 2000}}
                  .dump());
          // Answered once read: a reply of 2000 lines as cells is 11 MB of JSON, and reading it into
          // objects here took this process as long as the gateway took to make it.
          const std::string reply = asker.read_text();
          const double took = std::chrono::duration<double>(Clock::now() - asked).count();
          if (!reply.starts_with(R"({"type":"terminal")")) throw std::runtime_error("not a snapshot");
          double& longest = during ? longest_during : longest_after;
          longest = std::max(longest, took);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      } catch (const std::exception&) {
        ++asker_closed;
      }
    }
  });

  std::atomic<int> connections = 0;
  std::atomic<int> failures = 0;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> storm;
  for (int thread = 0; thread < kStormThreads; ++thread) {
    storm.emplace_back([&, thread] {
      std::mt19937 random(static_cast<unsigned>(thread));
      while (Clock::now() < end && !resident.over_ceiling()) {
        try {
          test_support::WsTestClient client(stage.port());
          client.send_text(bench::watch_lines(flood, random() % 6000, 2000 + random() % 2001).dump());
          ++connections;
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : storm) thread.join();
  const bool stopped = resident.over_ceiling();
  storming = false;
  const std::size_t highest_storm = resident.highest();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::size_t after_2 = resident.now();
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const std::size_t after_10 = resident.now();
  const std::size_t highest = resident.highest();
  asking = false;
  snapshots.join();

  fmt::print(
      "{:>5}: {} connections in {} s ({} failed){}; resident before {:.0f} MB, highest {:.0f} MB during the "
      "storm, "
      "{:.0f} MB in all (goal < 256 MB), {:.0f} MB 2 s after, {:.0f} MB 10 s after; snapshot answered within "
      "{:.2f} s during the storm, {:.2f} s after (goal <= 1 s; its connection closed {} times)\n",
      build.name, connections.load(), seconds, failures.load(),
      stopped ? fmt::format(", stopped over {:.0f} MB", bench::megabytes(bench::kResidentCeiling)) : "",
      bench::megabytes(before), bench::megabytes(highest_storm), bench::megabytes(highest),
      bench::megabytes(after_2), bench::megabytes(after_10), longest_during, longest_after,
      asker_closed.load());
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 8;
  fmt::print("a storm of short connections, each watching its own window of one flooding session\n");
  for (const auto& build : bench::builds_to_measure(argc, argv, 2)) measure(build, seconds);
}
