// Phones through the relay while a session floods: the relay link runs against our relay service
// fake on loopback, one `sh` session prints millisecond stamps as fast as `python3` can write them,
// and N phones send a `watch` of it at once, then each a `ping` every second. Prints per phone count
// how long the phones waited for their first view (p50, max), how many were pushed anything after
// it, and how long their pings waited for the answer (p50, p99, max; a ping unanswered when the next
// is due counts as unanswered).
// Usage: relay_phones_bench [seconds of pings (10)] [phone counts (10 60)...]

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/relay/relay_test_support.h"
#include "loopback_gateway.h"
#include "relay_stage.h"
#include "test_support/temp_dir.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct PhoneResult {
  std::vector<double> first_views;
  std::size_t pushed_after_first = 0;
  std::vector<double> pings;
  std::size_t unanswered = 0;
};

double ms(Clock::duration elapsed) { return std::chrono::duration<double, std::milli>(elapsed).count(); }

// The frames the relay received since the last call, each as its phone and payload.
class Reader {
 public:
  explicit Reader(const test_support::FakeRelayService& relay) : relay_(relay) {}

  template <typename OnFrame>
  void read(OnFrame on_frame) {
    const auto frames = relay_.received_frames(seen_);
    seen_ += frames.size();
    const auto now = Clock::now();
    for (const auto& text : frames) {
      const json frame = json::parse(text, nullptr, false);
      if (!frame.is_object() || !frame["to"].is_string()) continue;
      on_frame(frame["to"].get<std::string>(), frame["payload"], now);
    }
  }

 private:
  const test_support::FakeRelayService& relay_;
  std::size_t seen_ = 0;
};

bool is_view(const json& payload) {
  const std::string type = payload.value("type", "");
  return type == "view" || type == "view_changes";
}

PhoneResult run(SharedWorkspaceHandle workspace, const std::string& session, int phones, int seconds,
                const std::filesystem::path& data_folder) {
  test_support::FakeRelayService relay;
  PhoneResult result;
  auto handle = bench::connect_relay(relay, workspace, data_folder);
  if (!handle) return result;
  Reader reader(relay);
  const auto watched = Clock::now();
  for (int i = 0; i < phones; ++i) {
    relay.push_text(bench::phone_frame(bench::phone_name(i),
                                       {{"type", "watch"}, {"session_id", session}, {"line_count", 80}}));
  }
  std::map<std::string, Clock::time_point> first_view;
  std::set<std::string> pushed_after;
  std::map<std::string, Clock::time_point> ping_sent;
  const auto take = [&](const std::string& phone, const json& payload, Clock::time_point at) {
    if (is_view(payload)) {
      if (!first_view.emplace(phone, at).second) pushed_after.insert(phone);
    } else if (payload.value("type", "") == "ack" && payload.value("message", "") == "pong") {
      if (const auto sent = ping_sent.find(phone); sent != ping_sent.end()) {
        result.pings.push_back(ms(at - sent->second));
        ping_sent.erase(sent);
      }
    }
  };
  const auto first_views_limit = watched + std::chrono::seconds(30);
  while (static_cast<int>(first_view.size()) < phones && Clock::now() < first_views_limit) {
    reader.read(take);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const auto& [phone, at] : first_view) result.first_views.push_back(ms(at - watched));
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  for (auto next_pings = Clock::now(); Clock::now() < end;) {
    if (Clock::now() >= next_pings) {
      result.unanswered += ping_sent.size();
      ping_sent.clear();
      for (int i = 0; i < phones; ++i) {
        ping_sent[bench::phone_name(i)] = Clock::now();
        relay.push_text(bench::phone_frame(bench::phone_name(i), {{"type", "ping"}}));
      }
      next_pings += std::chrono::seconds(1);
    }
    reader.read(take);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.unanswered += ping_sent.size();
  result.pushed_after_first = pushed_after.size();
  test_support::stop_relay(*handle);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10, 60};

  test_support::TempDir home;
  TerminalRegistry registry("/bin/sh");
  const auto workspace = std::make_shared<SharedWorkspace>(registry);
  const auto floods = bench::start_floods(registry, home.path(), 1);
  if (!floods) return 1;
  const std::string session = floods->front().to_string();

  fmt::print("{:>6} {:>11} {:>14} {:>14} {:>12} {:>10} {:>10} {:>10} {:>11}\n", "phones", "viewed",
             "first view p50", "first view max", "pushed after", "ping p50", "ping p99", "ping max",
             "unanswered");
  for (const int phones : counts) {
    const PhoneResult result = run(workspace, session, phones, seconds, home.path() / "brovanthe");
    const auto max_of = [](const std::vector<double>& samples) { return bench::percentile(samples, 1.0); };
    fmt::print(
        "{:>6} {:>5}/{:<5} {:>11.0f} ms {:>11.0f} ms {:>6}/{:<5} {:>7.0f} ms {:>7.0f} ms {:>7.0f} ms "
        "{:>11}\n",
        phones, result.first_views.size(), phones, bench::percentile(result.first_views, 0.5),
        max_of(result.first_views), result.pushed_after_first, phones, bench::percentile(result.pings, 0.5),
        bench::percentile(result.pings, 0.99), max_of(result.pings), result.unanswered);
  }
  fmt::print("goals: every first view within 1000 ms, every ping answered within 2000 ms\n");
  bench::stop_floods(registry, *floods);
}
