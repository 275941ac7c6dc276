// What the sessions' caches keep once their clients have gone: 40 `sh` sessions each print 6000
// lines and then a line every 200 ms; one client watches all 40 through 5000-line windows and reads
// everything for 10 s, then leaves. Today's build beside this one, each gateway server program in a
// child process. Prints per build the gateway's resident set before the client, at its highest
// while it watched, and 3 s and 10 s after it left.
// Usage: ws_caches_after_clients_bench [sessions (40)] [seconds (10)] [reference gateway_test_server]
// [this build's]

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "own_windows_stage.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kWindowLines = 5000;

void measure(const bench::Build& build, int sessions, int seconds) {
  const std::vector<std::string> commands(
      static_cast<std::size_t>(sessions),
      "seq -f '%g: a line of the history, about as long as ordinary output is, in the session' 6000; "
      "while :; do date; sleep 0.2; done\r");
  bench::OwnWindowsStage stage(build, commands, 6000);
  if (!stage.ready()) return;
  const std::vector<std::string>& ids = stage.sessions();
  bench::ResidentSampler& resident = stage.resident();
  const std::size_t before = resident.now();
  {
    test_support::WsTestClient client(stage.port());
    client.read_json();
    for (const auto& id : ids) client.send_text(bench::watch_lines(id, 0, kWindowLines).dump());
    std::atomic<bool> reading = true;
    std::thread reader([&] {
      try {
        while (reading) client.read_text();
      } catch (const std::exception&) {
        // cut at the end
      }
    });
    for (const auto end = Clock::now() + std::chrono::seconds(seconds);
         Clock::now() < end && !resident.over_ceiling();)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reading = false;
    client.stream().next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both);
    reader.join();
  }
  const std::size_t highest = resident.highest();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::size_t after_3 = resident.now();
  std::this_thread::sleep_for(std::chrono::seconds(7));
  const std::size_t after_10 = resident.now();

  fmt::print(
      "{:>5}: resident before the client {:.0f} MB, highest while it watched {:.0f} MB, {:.0f} MB 3 s after "
      "it "
      "left, {:.0f} MB 10 s after (goal: within tens of MB of before)\n",
      build.name, bench::megabytes(before), bench::megabytes(highest), bench::megabytes(after_3),
      bench::megabytes(after_10));
}

}  // namespace

int main(int argc, char** argv) {
  const int sessions = argc > 1 ? std::atoi(argv[1]) : 40;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  fmt::print("{} sessions, one client watching each through a {}-line window for {} s, then leaving\n",
             sessions, kWindowLines, seconds);
  for (const auto& build : bench::builds_to_measure(argc, argv, 3)) measure(build, sessions, seconds);
}
