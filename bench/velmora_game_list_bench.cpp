// Resident memory of "list-games" when the platform answers with a hostile list: eight such
// actions at once, as a page's reloads could start them. The platform fake runs in a child process,
// so that its copies of the replies are not counted. Prints the resident size at rest, the peak of
// the burst (VmHWM, reset just before it) and the resident size right after the burst and after a
// wait, with one action's outcome.
// Usage: velmora_game_list_bench [nested|games] [actions at once (8)] [seconds to wait (60)]
//   nested: {"games": [ + 320,000 × [[[[[[]]]]]] + ]} (4.16 MB), what once took 540 MiB a reply.
//   games:  5,000 games of 800 bytes each (4.1 MB), the longest list read.

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/online/games/velmora_actions.h"
#include "fakes/fake_game_platform.h"
#include "platform/free_memory.h"
#include "resident_memory.h"
#include "service_in_child.h"
#include "signed_in_velmora.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace brovanthe;

constexpr double kMiB = 1 << 20;

void fail(std::string_view what) {
  fmt::print(stderr, "{}\n", what);
  std::exit(1);
}

std::string hostile_list(std::string_view kind) {
  std::string body = R"({"games": [)";
  if (kind == "nested") {
    for (int i = 0; i < 320000; ++i) body += i == 0 ? "[[[[[[]]]]]]" : ",[[[[[[]]]]]]";
  } else {
    const std::string name(720, 'n');
    for (int i = 0; i < 5000; ++i) {
      body +=
          fmt::format(R"({}{{"id":"game-{}","slug":"game{}","name":"{}","status":"draft","priceCents":0}})",
                      i == 0 ? "" : ",", i, i, name);
    }
  }
  return body + "]}";
}

// The platform fake: the list `body` for each of the `count` lists asked for after a first small
// one, ready at its base url.
void serve_lists(const std::string& body, int count, const bench::ServiceInChild::Ready& ready) {
  fakes::FakeGamePlatform fake;
  fake.reply_next("/api/games", 200, R"({"games":[]})");
  for (int i = 0; i < count; ++i) fake.reply_next("/api/games", 200, body);
  ready(fake.base_url());
}

void print_row(std::string_view what, std::size_t bytes, std::size_t resting) {
  fmt::print("{:<28} {:>7.1f} MiB  ({:+.1f} MiB)\n", what, bytes / kMiB,
             (static_cast<double>(bytes) - static_cast<double>(resting)) / kMiB);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "nested";
  const int parallel = argc > 2 ? std::stoi(argv[2]) : 8;
  const int wait_seconds = argc > 3 ? std::stoi(argv[3]) : 60;
  if (kind != "nested" && kind != "games") fail("the reply is nested or games");
  platform::return_large_blocks_when_freed();  // as the program starts
  const std::string body = hostile_list(kind);

  const bench::ServiceInChild platform_fake([&](const auto& ready) { serve_lists(body, parallel, ready); });
  const std::string& base_url = platform_fake.started();
  if (base_url.empty()) fail("the platform fake did not start");

  test_support::TempDir folder;
  VelmoraPlatform platform;
  platform.base_url = base_url;
  platform.state_file = folder.path() / "velmora-state.json";
  platform.games_root = folder.path() / "games";
  platform.temp_root = folder.path();
  const bench::SignedInVelmora velmora(platform);
  if (auto signed_in = velmora.sign_in(); !signed_in) fail(signed_in.error().message());
  const VelmoraContext& context = velmora.context();
  // The first list starts what every later one uses (the HTTP and TLS libraries).
  if (auto first = dispatch_velmora_action(context, "list-games", {}); !first) fail(first.error().message());

  const std::size_t resting = bench::own_resident_bytes();
  bench::reset_own_peak_resident_bytes();
  std::vector<std::string> outcomes(static_cast<std::size_t>(parallel));
  std::latch start(parallel);
  std::vector<std::thread> actions;
  for (int i = 0; i < parallel; ++i) {
    actions.emplace_back([&, i] {
      start.arrive_and_wait();
      const auto listed = dispatch_velmora_action(context, "list-games", {});
      outcomes[static_cast<std::size_t>(i)] =
          listed ? fmt::format("{} games", listed->at("games").size()) : listed.error().message();
    });
  }
  for (std::thread& action : actions) action.join();
  const std::size_t peak = bench::own_peak_resident_bytes();
  const std::size_t after = bench::own_resident_bytes();
  std::this_thread::sleep_for(std::chrono::seconds(wait_seconds));
  const std::size_t later = bench::own_resident_bytes();

  fmt::print("{} list-games at once, each reply {:.2f} MB ({})\n", parallel, body.size() / 1e6, kind);
  print_row("resting", resting, resting);
  print_row("peak of the burst (VmHWM)", peak, resting);
  print_row("right after", after, resting);
  print_row(fmt::format("{} s later", wait_seconds), later, resting);
  fmt::print("goals: peak within 256 MiB of rest, {} s later within 64 MiB\n", wait_seconds);
  fmt::print("one outcome: {}\n", outcomes.front().substr(0, 120));
}
