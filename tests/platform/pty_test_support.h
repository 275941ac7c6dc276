#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/child_process.h"
#include "platform/pty.h"
#include "test_support/eventually.h"

namespace brovanthe::platform::test {

using namespace std::chrono_literals;

// Upper bound for anything a test waits on; reached only when a test fails.
inline constexpr auto kPatience = 5s;

using test_support::eventually;

// Reads a pty on a thread of its own, the way a session's reader thread does,
// so tests can wait for output with a deadline.
class OutputCollector {
 public:
  explicit OutputCollector(PtyReader reader)
      : thread_([this, reader = std::move(reader)]() mutable { collect(reader); }) {}
  ~OutputCollector() { thread_.join(); }
  OutputCollector(const OutputCollector&) = delete;
  OutputCollector& operator=(const OutputCollector&) = delete;

  bool wait_for_text(std::string_view needle) {
    return wait([&] { return text_.find(needle) != std::string::npos; });
  }
  bool wait_for_end() {
    return wait([&] { return ended_; });
  }
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  std::optional<std::string> read_error() const {
    std::lock_guard lock(mutex_);
    return read_error_;
  }

 private:
  bool wait(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, done);
  }

  void collect(PtyReader& reader) {
    std::array<char, 4096> buffer;
    while (true) {
      auto count = reader.read(buffer);
      std::lock_guard lock(mutex_);
      if (!count || *count == 0) {
        if (!count) read_error_ = count.error().chain();
        ended_ = true;
        changed_.notify_all();
        return;
      }
      text_.append(buffer.data(), *count);
      changed_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  bool ended_ = false;
  std::optional<std::string> read_error_;
  std::thread thread_;  // last: it uses the members above
};

// A child on a fresh pty, with its input writer and its collected output.
struct ChildOnPty {
  ChildOnPty(Pty pty, PtyWriter writer, PtyReader reader, ChildProcess child)
      : pty(std::move(pty)), writer(std::move(writer)), output(std::move(reader)), child(std::move(child)) {}

  Pty pty;
  PtyWriter writer;
  OutputCollector output;
  ChildProcess child;  // destroyed first: killing it ends the output the collector waits for
};

inline std::unique_ptr<ChildOnPty> start_on_pty(const LaunchSpec& launch_spec,
                                                const std::filesystem::path& folder = "/",
                                                PtySize size = {120, 32}) {
  auto pty = Pty::open(size);
  if (!pty) {
    ADD_FAILURE() << "open: " << pty.error().chain();
    return nullptr;
  }
  auto writer = pty->take_writer();
  auto reader = pty->clone_reader();
  if (!writer || !reader) {
    ADD_FAILURE() << "pty handles could not be made";
    return nullptr;
  }
  auto child = ChildProcess::spawn(launch_spec, folder, pty->take_slave());
  if (!child) {
    ADD_FAILURE() << "spawn: " << child.error().chain();
    return nullptr;
  }
  return std::make_unique<ChildOnPty>(std::move(*pty), std::move(*writer), std::move(*reader),
                                      std::move(*child));
}

// The pid of the grandchild the child announced as its first line, "grandchild <pid>"; -1 without one.
inline pid_t grandchild_pid(OutputCollector& output) {
  if (!output.wait_for_text("\r\n")) return -1;
  std::smatch match;
  std::string text = output.text();
  if (!std::regex_search(text, match, std::regex("grandchild (\\d+)\r\n"))) return -1;
  return static_cast<pid_t>(std::stol(match[1]));
}

inline LaunchSpec shell_command(std::string script) {
  return LaunchSpec{"/bin/sh", {"-c", std::move(script)}, {}};
}

// True when this process has no child left, reaped or not.
inline bool no_children_left() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// True when `pid` is gone, a zombie, or has a SIGKILL pending: whichever it is,
// it was killed (or ended) by the time this is asked.
inline bool process_is_dead_or_dying(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return true;
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("State:", 0) == 0) {
      auto state = line.find_first_not_of(" \t", 6);
      if (state != std::string::npos && (line[state] == 'Z' || line[state] == 'X')) return true;
    }
    bool pending = line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0;
    if (pending && (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (SIGKILL - 1))) != 0) return true;
  }
  return false;
}

}  // namespace brovanthe::platform::test
