#include "own_windows_stage.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>

#include "resident_memory.h"

namespace brovanthe::bench {

std::vector<Build> builds_to_measure(int argc, char** argv, int first) {
  // This bench is build/<kind>/bench/<bench>.
  const std::filesystem::path build =
      std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
  const std::string reference =
      argc > first ? argv[first]
                   : (build.parent_path() / "reference" / "tests" / "gateway_test_server").string();
  const std::string ours =
      argc > first + 1 ? argv[first + 1] : (build / "tests" / "gateway_test_server").string();
  std::vector<Build> builds;
  if (std::filesystem::exists(reference)) {
    builds.push_back({"today", reference});
  } else {
    fmt::print(stderr, "no reference server at {}: this build alone\n", reference);
  }
  builds.push_back({"this", ours});
  return builds;
}

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

ResidentSampler::ResidentSampler(pid_t pid) : now_(resident_bytes(pid)), highest_(now_.load()) {
  sampling_ = std::thread([this, pid] {
    while (!stop_) {
      now_ = resident_bytes(pid);
      if (now_ > highest_) highest_ = now_.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

ResidentSampler::~ResidentSampler() {
  stop_ = true;
  sampling_.join();
}

std::string start_shell(test_support::WsTestClient& control, const std::string& command) {
  const std::string id =
      control.ask({{"type", "create_session"}, {"target", "shell"}})["workspace"]["active_session_id"];
  control.ask({{"type", "resize"}, {"session_id", id}, {"columns", 100}, {"rows", 40}});
  // Typed once the shell reads (a busy machine starts it slowly); the echo comes with the prompt.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  control.ask({{"type", "input"}, {"session_id", id}, {"data", command}});
  return id;
}

bool wait_for_history(test_support::WsTestClient& control, const std::string& id, std::uint64_t lines) {
  for (const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
       std::chrono::steady_clock::now() < limit;) {
    const auto reply = control.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 1}});
    const auto text = reply.dump();
    const auto at = text.find("\"total_lines\":");
    if (at != std::string::npos && std::stoull(text.substr(at + 14)) >= lines) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

void interrupt(test_support::WsTestClient& control, const std::string& id) {
  control.ask({{"type", "input"}, {"session_id", id}, {"data", "\x03"}});
}

nlohmann::json watch_lines(const std::string& id, std::uint64_t start, std::uint64_t count) {
  return {{"type", "watch"}, {"session_id", id}, {"start_line", start}, {"line_count", count}};
}

}  // namespace brovanthe::bench
