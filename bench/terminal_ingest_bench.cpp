// Feeds 64 MiB of terminal output (a coloured `ls -lR`, then a full-screen
// program redrawing on the alternate screen) (a) into a bare libvterm screen
// in 4 KiB chunks, (b) through a real session (child `cat` → pty → reader
// thread → emulator → cached views) until the cached views show the end
// marker, and (c) through a detached tmux pane; prints each rate and the ratios.
// Usage: terminal_ingest_bench [MiB (64)] [runs, best kept (3)]

#include <fmt/format.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "terminal_core/terminal_registry.h"
#include "terminal_output_samples.h"
#include "test_support/temp_dir.h"
#include "tmux_server.h"

namespace {

namespace fs = std::filesystem;
using namespace brovanthe;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kEndMarker = "INGEST-BENCH-END";
constexpr std::size_t kChunk = 4096;

// Stops the bench; thrown rather than exiting, so that the temporary folders are removed on every path.
struct BenchFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double bare_libvterm_seconds(const std::string& delivered) {
  VTerm* vt = vterm_new(32, 120);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  const auto start = Clock::now();
  for (std::size_t at = 0; at < delivered.size(); at += kChunk) {
    vterm_input_write(vt, delivered.data() + at, std::min(kChunk, delivered.size() - at));
  }
  const double elapsed = seconds_since(start);
  vterm_free(vt);
  return elapsed;
}

// A shell target whose "shell" is a script that cats the stream, so the
// session is made exactly as the registry makes every session.
double session_seconds(const fs::path& folder, const fs::path& stream) {
  const fs::path script = folder / "cat-stream.sh";
  std::ofstream(script) << "#!/bin/sh\nexec cat " << bench::shell_quoted(stream.string()) << "\n";
  fs::permissions(script, fs::perms::owner_all);

  TerminalRegistry registry(script.string());
  const auto start = Clock::now();
  CreateSessionOptions options;
  options.cwd = folder;
  auto info = registry.create_session(options);
  if (!info) throw BenchFailure("session failed: " + info.error().message());
  while (registry.session_info(info->id)->output.find(kEndMarker) == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double elapsed = seconds_since(start);
  (void)registry.close_session(info->id);
  return elapsed;
}

double tmux_seconds(const fs::path& stream) {
  bench::TmuxServer tmux;
  const auto start = Clock::now();
  if (!tmux.new_session("cat " + bench::shell_quoted(stream.string()) + "; tmux wait-for -S ingest-done") ||
      !tmux.run("wait-for ingest-done")) {
    throw BenchFailure("tmux failed");
  }
  return seconds_since(start);
}

template <typename Measure>
double best_of(int runs, Measure measure) {
  double best = measure();
  for (int run = 1; run < runs; ++run) best = std::min(best, measure());
  return best;
}

void run_bench(std::size_t mebibytes, int runs) {
  const std::size_t half = mebibytes << 19;
  test_support::TempDir folder;
  const std::string output = bench::ls_listing_output(half) + bench::tui_redraw_output(half, 120, 32) +
                             std::string(kEndMarker) + "\n";
  const fs::path stream = folder.path() / "stream.txt";
  std::ofstream(stream, std::ios::binary) << output;
  const std::string delivered = bench::as_pty_delivers(output);
  const double megabytes = static_cast<double>(output.size()) / (1 << 20);

  const double bare = best_of(runs, [&] { return bare_libvterm_seconds(delivered); });
  const double session = best_of(runs, [&] { return session_seconds(folder.path(), stream); });
  const double tmux = best_of(runs, [&] { return tmux_seconds(stream); });

  fmt::print("stream: {:.1f} MiB (ls -lR half, full-screen redraw half), best of {} runs\n", megabytes, runs);
  fmt::print("(a) bare libvterm, 4 KiB chunks: {:7.3f} s  {:7.1f} MiB/s\n", bare, megabytes / bare);
  fmt::print("(b) session via pty:             {:7.3f} s  {:7.1f} MiB/s\n", session, megabytes / session);
  fmt::print("(c) tmux pane:                   {:7.3f} s  {:7.1f} MiB/s\n", tmux, megabytes / tmux);
  fmt::print("(b)/(a) = {:.2f}  (goal >= 0.80)\n", bare / session);
  fmt::print("(b)/(c) = {:.2f}\n", tmux / session);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  try {
    run_bench(mebibytes, runs);
  } catch (const BenchFailure& failure) {
    fmt::print(stderr, "{}\n", failure.what());
    return 1;
  }
  return 0;
}
