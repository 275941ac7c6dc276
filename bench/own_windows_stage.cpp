/*
 * Prepares what the window-watching benches start from: which server programs to compare, and a
 * running server whose shells have already printed a long history. The stage starts the server,
 * opens a control connection, types one command into each new session and then polls until each
 * history is long enough. Only then does it start the memory sampler, whose presence is what
 * ready() reports.
 */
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
  // With `first` 1 and no arguments, a bench at build/x/bench/b looks for
  // build/reference/tests/gateway_test_server, and for its own server under build/x/tests.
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

// Units of 1024 * 1024 bytes, so kResidentCeiling reads as 1536.
double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// now_ is declared before highest_ and so is set first, which lets highest_ start from the same
// reading.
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
  // The thread uses this object's members, so it must end before they go; the join may wait out a
  // 50 ms sleep.
  sampling_.join();
}

namespace {

// A new `sh` session, 100 columns wide, that runs `command`; returns its id.
std::string start_shell(test_support::WsTestClient& control, const std::string& command) {
  // The id is taken from the workspace's active session, which relies on a newly created session
  // becoming the active one.
  const std::string id =
      control.ask({{"type", "create_session"}, {"target", "shell"}})["workspace"]["active_session_id"];
  control.ask({{"type", "resize"}, {"session_id", id}, {"columns", 100}, {"rows", 40}});
  // Typed once the shell reads (a busy machine starts it slowly); the echo comes with the prompt.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  control.ask({{"type", "input"}, {"session_id", id}, {"data", command}});
  return id;
}

// Waits (up to a minute) until the session keeps at least `lines` lines; false if it never does.
bool wait_for_history(test_support::WsTestClient& control, const std::string& id, std::uint64_t lines) {
  for (const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
       std::chrono::steady_clock::now() < limit;) {
    const auto reply = control.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 1}});
    const auto text = reply.dump();
    const auto at = text.find("\"total_lines\":");
    // The key with its quotes and colon is 14 characters long, and dump() without indentation puts
    // no space after the colon, so the digits start at `at + 14`.
    if (at != std::string::npos && std::stoull(text.substr(at + 14)) >= lines) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

}  // namespace

OwnWindowsStage::OwnWindowsStage(const Build& build, const std::vector<std::string>& commands,
                                 std::uint64_t history_lines)
    : gateway_(build.server) {
  if (gateway_.port() == 0) {
    fmt::print(stderr, "{}: {} did not start\n", build.name, build.server);
    return;
  }
  control_ = std::make_unique<test_support::WsTestClient>(gateway_.port());
  control_->read_json();
  // Every command is started before the first wait, so the sessions print their histories side by
  // side.
  for (const std::string& command : commands) sessions_.push_back(start_shell(*control_, command));
  for (const std::string& id : sessions_) {
    if (!wait_for_history(*control_, id, history_lines)) {
      fmt::print(stderr, "{}: a session never kept {} lines\n", build.name, history_lines);
      return;
    }
  }
  // Made last, since ready() tests this pointer: each early return above leaves it null.
  resident_ = std::make_unique<ResidentSampler>(gateway_.pid());
}

OwnWindowsStage::~OwnWindowsStage() {
  // Without a control connection no session was started. Otherwise the interrupts go out while the
  // server still runs, as members are destroyed after this body: the sampler first, the gateway
  // last.
  if (!control_) return;
  for (const std::string& id : sessions_) {
    try {
      control_->ask({{"type", "input"}, {"session_id", id}, {"data", "\x03"}});
    } catch (const std::exception&) {
      // a gateway gone already ends its sessions
    }
  }
}

nlohmann::json watch_lines(const std::string& id, std::uint64_t start, std::uint64_t count) {
  return {{"type", "watch"}, {"session_id", id}, {"start_line", start}, {"line_count", count}};
}

}  // namespace brovanthe::bench
