// What phones through the relay that read nothing cost the program: N phones each watch every one of
// S sessions that print millisecond stamps as fast as they can. The relay service (our fake, on
// loopback) takes every frame and keeps none, as the relay, not the program, holds what a phone
// does not read. First the phones ping every second, so each is pushed every view it watches; then
// they fall silent, as a closed phone page does (the relay never says it went). Everything runs in
// this process, the fake relay and its I/O thread included, so the figures bound the program's own
// from above. Prints the resident set before the phones watch, at its highest while they ping and
// while they are silent, at the end of the silence (and once free memory is handed back, as the
// gateway does when a WebSocket client ends), and when the link has stopped; and how many frames
// the relay took in the last seconds of silence.
// Usage: relay_silent_phones_bench [phones (200)] [seconds of pings (5)] [flooding sessions (4)]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/relay/relay_test_support.h"
#include "app/relay/relay_worker.h"
#include "platform/free_memory.h"
#include "relay_stage.h"
#include "resident_memory.h"
#include "test_support/temp_dir.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The highest resident set until `end`, read every 100 ms, running `each_second` once a second.
template <typename EachSecond>
std::size_t highest_until(Clock::time_point end, EachSecond each_second) {
  std::size_t highest = 0;
  for (auto next_second = Clock::now(); Clock::now() < end;) {
    if (Clock::now() >= next_second) {
      each_second();
      next_second += std::chrono::seconds(1);
    }
    highest = std::max(highest, bench::own_resident_bytes());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return highest;
}

}  // namespace

int main(int argc, char** argv) {
  const int phones = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  const int session_count = argc > 3 ? std::atoi(argv[3]) : 4;
  platform::return_large_blocks_when_freed();  // as the program starts

  test_support::TempDir home;
  TerminalRegistry registry("/bin/sh");
  const auto workspace = std::make_shared<SharedWorkspace>(registry);
  const auto floods = bench::start_floods(registry, home.path(), session_count);
  if (!floods) return 1;
  const std::vector<SessionId>& sessions = *floods;

  test_support::FakeRelayService relay;
  relay.drop_received_frames();
  auto handle = bench::connect_relay(relay, workspace, home.path() / "brovanthe");
  if (!handle) return 1;
  const std::size_t before = bench::own_resident_bytes();

  for (int phone = 0; phone < phones; ++phone) {
    for (const auto& id : sessions)
      relay.push_text(bench::phone_frame(
          bench::phone_name(phone), {{"type", "watch"}, {"session_id", id.to_string()}, {"line_count", 80}}));
  }
  const std::size_t highest_heard = highest_until(Clock::now() + std::chrono::seconds(seconds), [&] {
    for (int phone = 0; phone < phones; ++phone)
      relay.push_text(bench::phone_frame(bench::phone_name(phone), {{"type", "ping"}}));
  });
  const std::size_t frames_heard = relay.frames_received_count();
  const auto silent_until = Clock::now() + RelayWorkerTiming{}.phone_silence + std::chrono::seconds(seconds);
  std::optional<std::size_t> frames_at_silence;
  const std::size_t highest_silent = highest_until(silent_until, [&] {
    if (!frames_at_silence && Clock::now() + std::chrono::seconds(seconds) >= silent_until)
      frames_at_silence = relay.frames_received_count();
  });
  const std::size_t frames_silent = relay.frames_received_count() - frames_at_silence.value_or(0);
  const std::size_t silent_end = bench::own_resident_bytes();
  // As the gateway does once a WebSocket client ends: what the silent phones' views held is free.
  platform::return_free_memory();
  const std::size_t silent_end_returned = bench::own_resident_bytes();

  test_support::stop_relay(*handle);
  platform::return_free_memory();
  const std::size_t after = bench::own_resident_bytes();
  bench::stop_floods(registry, sessions);

  fmt::print(
      "{} phones through the relay, each watching {} flooding sessions; pings for {} s, then silence\n",
      phones, session_count, seconds);
  fmt::print(
      "resident: before {:.0f} MB, highest while they ping {:.0f} MB (goal < 256 MB), highest while silent "
      "{:.0f} MB, at the end of the silence {:.0f} MB ({:.0f} MB once free memory is handed back), link "
      "stopped {:.0f} MB\n",
      megabytes(before), megabytes(highest_heard), megabytes(highest_silent), megabytes(silent_end),
      megabytes(silent_end_returned), megabytes(after));
  fmt::print("frames to the relay: {} while they pinged, {} in the last {} s of silence (goal 0)\n",
             frames_heard, frames_silent, seconds);
}
