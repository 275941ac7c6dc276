// What clients that never read cost the gateway, and the client that reads
// meanwhile: readers that never read watch sessions that print millisecond
// stamps as fast as they can, while one client watches one of them and reads
// everything. The gateway runs in a child process, whose resident set is read
// from /proc. Prints the gateway's resident set before, at its highest while
// the readers are there, and after they have gone, and the stamp-to-client
// latency (p50, p99) of the reading client meanwhile.
// Usage: ws_slow_reader_bench [readers (200)] [seconds (5)] [flooding sessions (4)]

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "flood_stamps.h"
#include "gateway_in_child.h"
#include "loopback_gateway.h"
#include "remote_gateway/ws_test_client.h"
#include "resident_memory.h"
#include "ws_frame_poller.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;
using bench::newest_stamp;
using bench::now_ms;
using nlohmann::json;

constexpr int kWindowLines = 200;

json watch(const std::string& id) {
  return {{"type", "watch"}, {"session_id", id}, {"start_line", nullptr}, {"line_count", kWindowLines}};
}

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  const int readers = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  const int sessions = argc > 3 ? std::atoi(argv[3]) : 4;

  const bench::GatewayInChild gateway;
  const std::uint16_t port = gateway.port();
  if (port == 0) return 1;

  test_support::WsTestClient control(port);
  control.read_json();
  std::vector<std::string> floods;
  for (int session = 0; session < sessions; ++session) {
    floods.push_back(
        control.ask({{"type", "create_session"}, {"target", "shell"}})["workspace"]["active_session_id"]
            .get<std::string>());
    control.ask({{"type", "resize"}, {"session_id", floods.back()}, {"columns", 100}, {"rows", 40}});
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (const auto& id : floods) {
    control.ask({{"type", "input"},
                 {"session_id", id},
                 {"data",
                  "python3 -c 'import sys,time\nw=sys.stdout.write\nwhile True: w(\"%d flood "
                  "........................................\\n\" % (time.time_ns()//1000000))'\r"}});
  }

  // The reading client, on a thread of its own until cut.
  std::vector<double> latencies;
  std::atomic<bool> counting = false;
  std::atomic<bool> flooding = false;
  int pushes = 0;
  bench::WsFramePoller reader(port);
  reader.send_text(watch(floods.front()).dump());
  std::thread reading([&] {
    try {
      while (true) {
        const auto received = reader.next_message();
        const long long arrived = now_ms();
        const json message = json::parse(received.text);
        if (message.contains("view") && newest_stamp(message["view"]) != 0) flooding = true;
        if (!counting || (message["type"] != "view" && message["type"] != "view_changes")) continue;
        ++pushes;
        if (const long long stamp = newest_stamp(message["view"]))
          latencies.push_back(static_cast<double>(arrived - stamp));
      }
    } catch (const std::exception&) {
      // cut at the end
    }
  });

  // The shells are slow to start on a busy machine: the flood is under way once its stamps are shown.
  for (const auto limit = Clock::now() + std::chrono::seconds(60); !flooding && Clock::now() < limit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::size_t before = bench::resident_bytes(gateway.pid());

  // The clients that never read: each watches every flooding session.
  std::vector<std::unique_ptr<test_support::WsTestClient>> silent;
  int refused = 0;
  for (int index = 0; index < readers; ++index) {
    try {
      silent.push_back(std::make_unique<test_support::WsTestClient>(port));
      for (const auto& id : floods) silent.back()->send_text(watch(id).dump());
    } catch (const std::exception& failure) {
      if (refused++ == 0) fmt::print(stderr, "silent client {}: {}\n", index, failure.what());
    }
  }
  counting = true;
  std::size_t highest = 0;
  for (const auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
    highest = std::max(highest, bench::resident_bytes(gateway.pid()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  counting = false;
  silent.clear();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::size_t after = bench::resident_bytes(gateway.pid());
  for (const auto& id : floods) control.ask({{"type", "input"}, {"session_id", id}, {"data", "\x03"}});
  reader.cut();
  reading.join();

  fmt::print("{} clients that never read, watching {} flooding sessions for {} s\n", readers, sessions,
             seconds);
  fmt::print(
      "gateway resident: before {:.0f} MB, highest {:.0f} MB (goal < 256 MB), after they left {:.0f} MB\n",
      megabytes(before), megabytes(highest), megabytes(after));
  if (refused > 0) fmt::print("{} silent clients were closed by the gateway as they watched\n", refused);
  fmt::print("reading client meanwhile: {} pushes, {} with a stamp, latency p50 {:.0f} ms, p99 {:.0f} ms\n",
             pushes, latencies.size(), bench::percentile(latencies, 0.5), bench::percentile(latencies, 0.99));
}
