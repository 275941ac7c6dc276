// Fills a session's 100,000-line scrollback with 80-column coloured text and
// prints how much the process's resident set grew, per session and per
// scrollback line, beside a tmux server's growth for the same output with a
// history limit of 100,000 lines.
// Usage: terminal_memory_bench

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "resident_memory.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "terminal_output_samples.h"
#include "test_support/temp_dir.h"
#include "test_support/tmux_server.h"

namespace {

namespace fs = std::filesystem;
using namespace brovanthe;

// Serves both as the history the session is expected to fill and as the base for the number of
// lines written to the stream.
constexpr std::size_t kScrollbackLines = 100'000;
constexpr std::string_view kEndMarker = "MEMORY-BENCH-END";
// A double, so dividing a byte count by it keeps the fraction.
constexpr double kMiB = 1 << 20;

struct Growth {
  std::size_t bytes;
  std::size_t scrollback_lines;
};

// std::exit does not return, so callers can use a checked result straight after the `if`.
void fail(std::string_view what) {
  fmt::print(stderr, "{}\n", what);
  std::exit(1);
}

// The session lives in this process, so its cost is the growth of this process's own resident set.
// The script ends in a long sleep to keep the session's child running while memory is read.
Growth session_growth(const fs::path& folder, const fs::path& stream) {
  const fs::path script = folder / "cat-stream.sh";
  std::ofstream(script) << "#!/bin/sh\ncat " << test_support::shell_quoted(stream.string())
                        << "\nexec sleep 100000\n";
  fs::permissions(script, fs::perms::owner_all);

  TerminalRegistry registry(script.string());
  // Taken once the registry exists, so the registry's own cost stays out of the growth.
  const std::size_t before = bench::own_resident_bytes();
  CreateSessionOptions options;
  options.cwd = folder;
  auto info = registry.create_session(options);
  if (!info) fail("session failed: " + info.error().message());
  // The marker is the stream's last line: once it shows, the lines before it have been taken in.
  while (registry.session_info(info->id)->output.find(kEndMarker) == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::size_t after = bench::own_resident_bytes();
  const std::uint64_t total = registry.shared_snapshot(info->id, ReplyWindow{std::nullopt, 0})->total_lines;
  (void)registry.close_session(info->id);
  // The last 32 lines count as the screen, not as scrollback.
  return {after - before, total - 32};
}

Growth tmux_growth(const fs::path& stream) {
  test_support::TmuxServer tmux;
  // The pane waits for `fill` before it prints, so the baseline includes the server and its pane
  // but none of the output. tmux remembers a signal sent before anyone waits, so neither side can
  // miss the other's.
  if (!tmux.new_session("tmux wait-for fill; cat " + test_support::shell_quoted(stream.string()) +
                        "; tmux wait-for -S filled; exec sleep 100000")) {
    fail("tmux failed");
  }
  // The server process holds the pane's history, so its pid is the one measured, not that of the
  // shell or `cat`.
  const long pid = std::strtol(tmux.display("#{pid}").c_str(), nullptr, 10);
  const std::size_t before = bench::resident_bytes(pid);
  if (!tmux.run("wait-for -S fill") || !tmux.run("wait-for filled")) fail("tmux failed");
  const std::size_t after = bench::resident_bytes(pid);
  return {after - before, std::strtoul(tmux.display("#{history_size}").c_str(), nullptr, 10)};
}

void print(std::string_view name, const Growth& growth) {
  // Bytes per line is a whole-number division, rounded down: 40,000,000 bytes over 100,000 lines
  // print as 400. The floor of 1 prevents division by zero when no line was kept.
  fmt::print("{:<8} resident growth {:7.1f} MiB, {:4} bytes per scrollback line ({} lines kept)\n", name,
             growth.bytes / kMiB, growth.bytes / std::max<std::size_t>(growth.scrollback_lines, 1),
             growth.scrollback_lines);
}

}  // namespace

int main() {
  test_support::TempDir folder;
  const fs::path stream = folder.path() / "lines.txt";
  // The 100 extra lines make up for those still on the screen: 100,100 - 32 = 100,068, enough to
  // fill the scrollback.
  std::ofstream(stream, std::ios::binary)
      << bench::coloured_text_lines(kScrollbackLines + 100, 80) << kEndMarker << "\n";

  const Growth session = session_growth(folder.path(), stream);
  const Growth tmux = tmux_growth(stream);
  print("session", session);
  print("tmux", tmux);
  // The goal is set in decimal megabytes but compared in MiB: 40e6 / 1,048,576 is about 38.1.
  fmt::print("session growth {:.1f} MiB (goal <= 40 MB = {:.1f} MiB)\n", session.bytes / kMiB, 40e6 / kMiB);
  return 0;
}
