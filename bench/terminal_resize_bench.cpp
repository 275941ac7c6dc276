// Resizes a session whose 100,000-line scrollback holds lines of 80–200
// columns from 120 to 60 columns and back, while a second thread keeps asking
// for snapshots (the last 96 lines, and a window far back in the scrollback,
// as a client reading there would), and prints for each resize the time until
// the next snapshot at the new width is served and the longest any snapshot
// request waited meanwhile. Beside it, tmux's resize of a pane holding the
// same output, timed with its capture of the screen, and that capture alone.
// Usage: terminal_resize_bench

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "terminal_core/sessions/terminal_registry.h"
#include "test_support/temp_dir.h"
#include "test_support/tmux_server.h"

namespace {

namespace fs = std::filesystem;
using namespace brovanthe;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kScrollbackLines = 100'000;
constexpr std::string_view kEndMarker = "RESIZE-BENCH-END";

void fail(std::string_view what) {
  fmt::print(stderr, "{}\n", what);
  std::exit(1);
}

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Lines of 80 to 200 columns, a colour change every few words.
std::string long_lines(std::size_t count) {
  std::mt19937 random(7);
  std::string out;
  for (std::size_t line = 0; line < count; ++line) {
    const std::size_t columns = 80 + random() % 121;
    std::size_t column = 0;
    while (column < columns) {
      const std::size_t run = std::min<std::size_t>(columns - column, 4 + random() % 12);
      out += fmt::format("\x1b[{}m", 31 + random() % 7);
      for (std::size_t i = 0; i < run; ++i) out += static_cast<char>('a' + (line + column + i) % 26);
      column += run;
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

struct SessionResize {
  double until_snapshot_ms = 0;
  double longest_wait_ms = 0;
};

// Resizes, then asks until a snapshot has the new width; a second thread asks
// all along and keeps its longest wait.
SessionResize time_session_resize(TerminalRegistry& registry, const SessionId& id, std::size_t columns) {
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> longest_ns{0};
  std::thread asker([&] {
    for (std::uint64_t n = 0; !stop.load(); ++n) {
      const Clock::time_point start = Clock::now();
      if (n % 2 == 0) {
        (void)registry.shared_snapshot(id, ReplyWindow{std::nullopt, 96});
      } else {
        (void)registry.shared_snapshot(id, ReplyWindow{1000, 96});
      }
      const auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
      longest_ns.store(std::max(longest_ns.load(), static_cast<std::int64_t>(waited)));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  longest_ns.store(0);
  const Clock::time_point start = Clock::now();
  if (!registry.resize_session(id, columns, 32)) fail("resize failed");
  while (registry.shared_snapshot(id, ReplyWindow{std::nullopt, 96})->columns != columns) {
  }
  const Clock::duration until = Clock::now() - start;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop.store(true);
  asker.join();
  return {milliseconds(until), static_cast<double>(longest_ns.load()) / 1e6};
}

double time_tmux(const test_support::TmuxServer& tmux, std::string_view command) {
  const Clock::time_point start = Clock::now();
  (void)tmux.output(command);
  return milliseconds(Clock::now() - start);
}

}  // namespace

int main() {
  test_support::TempDir folder;
  const fs::path stream = folder.path() / "lines.txt";
  std::ofstream(stream, std::ios::binary) << long_lines(kScrollbackLines + 100) << kEndMarker << "\r\n";

  const fs::path script = folder.path() / "cat-stream.sh";
  std::ofstream(script) << "#!/bin/sh\nstty -opost\ncat " << test_support::shell_quoted(stream.string())
                        << "\nexec sleep 100000\n";
  fs::permissions(script, fs::perms::owner_all);
  TerminalRegistry registry(script.string());
  CreateSessionOptions options;
  options.cwd = folder.path();
  auto info = registry.create_session(options);
  if (!info) fail("session failed: " + info.error().message());
  while (registry.session_info(info->id)->output.find(kEndMarker) == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fmt::print("session: {} lines at 120 columns\n",
             registry.shared_snapshot(info->id, ReplyWindow{std::nullopt, 0})->total_lines);
  for (const std::size_t columns : {60, 120}) {
    const SessionResize resize = time_session_resize(registry, info->id, columns);
    fmt::print(
        "session  to {:3} columns: next snapshot after {:7.2f} ms, longest snapshot wait {:6.2f} ms "
        "({} lines)\n",
        columns, resize.until_snapshot_ms, resize.longest_wait_ms,
        registry.shared_snapshot(info->id, ReplyWindow{std::nullopt, 0})->total_lines);
  }
  (void)registry.close_session(info->id);

  test_support::TmuxServer tmux;
  if (!tmux.new_session("tmux wait-for fill; stty -opost; cat " +
                        test_support::shell_quoted(stream.string()) +
                        "; tmux wait-for -S filled; exec sleep 100000") ||
      !tmux.run("wait-for -S fill") || !tmux.run("wait-for filled")) {
    fail("tmux failed");
  }
  fmt::print("tmux: {} history lines at 120 columns\n", tmux.display("#{history_size}"));
  const double capture = time_tmux(tmux, "capture-pane -p");
  for (const std::size_t columns : {60, 120}) {
    const double resize =
        time_tmux(tmux, fmt::format("resize-window -x {} -y 32 \\; capture-pane -p", columns));
    fmt::print(
        "tmux     to {:3} columns: resize and capture {:7.2f} ms (capture alone {:.2f} ms, {} history "
        "lines)\n",
        columns, resize, capture, tmux.display("#{history_size}"));
  }
  return 0;
}
