// Feeds three streams of terminal output, each 64 MiB: a mixed one (a
// coloured `ls -lR`, then a full-screen program redrawing on the alternate
// screen), a plain `ls -l` listing and Chinese text with emoji, (a) into a
// bare emulator in 4 KiB chunks, (b) through a real session (child `cat` →
// pty → reading thread → feeding thread → emulator → cached views) until the
// cached views show the end marker, (c) through a detached tmux pane, and (d)
// through a raw pty read to its end; prints each rate and the ratios.
// Usage: terminal_ingest_bench [MiB (64)] [runs, best kept (3)] [stream: mixed, plain or chinese (all)]

#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/pty.h"
#include "terminal_core/emulator_model/terminal_emulator.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "terminal_output_samples.h"
#include "test_support/temp_dir.h"
#include "test_support/tmux_server.h"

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

double cpu_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The time taken and the CPU time spent: on a busy machine the first grows
// with the waits for a core, the second hardly.
struct Timing {
  double seconds = 0;
  double cpu_seconds = 0;
};

Timing bare_emulator_timing(const std::string& delivered) {
  TerminalEmulator emulator(120, 32);
  const auto start = Clock::now();
  const double cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
  for (std::size_t at = 0; at < delivered.size(); at += kChunk) {
    emulator.feed(std::string_view(delivered).substr(at, kChunk));
  }
  return {seconds_since(start), cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start};
}

// The floor: `cat` into a pty whose output is read and thrown away.
double raw_pty_seconds(const fs::path& folder, const fs::path& stream) {
  auto pty = platform::Pty::open({120, 32});
  if (!pty) throw BenchFailure("pty failed: " + pty.error().message());
  auto reader = pty->clone_reader();
  if (!reader) throw BenchFailure("pty reader failed: " + reader.error().message());
  const auto start = Clock::now();
  auto child = platform::ChildProcess::spawn({"cat", {stream.string()}, {}}, folder, pty->take_slave());
  if (!child) throw BenchFailure("cat failed: " + child.error().message());
  std::array<char, kChunk> buffer;
  while (true) {
    auto count = reader->read(buffer);
    if (!count || *count == 0) break;
  }
  return seconds_since(start);
}

// A shell target whose "shell" is a script that cats the stream, so the
// session is made exactly as the registry makes every session. The CPU time
// is the session's threads', this thread's polls left out.
Timing session_timing(const fs::path& folder, const fs::path& stream) {
  const fs::path script = folder / "cat-stream.sh";
  std::ofstream(script) << "#!/bin/sh\nexec cat " << test_support::shell_quoted(stream.string()) << "\n";
  fs::permissions(script, fs::perms::owner_all);

  TerminalRegistry registry(script.string());
  const auto start = Clock::now();
  const double process_cpu_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double thread_cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
  CreateSessionOptions options;
  options.cwd = folder;
  auto info = registry.create_session(options);
  if (!info) throw BenchFailure("session failed: " + info.error().message());
  while (registry.session_info(info->id)->output.find(kEndMarker) == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double elapsed = seconds_since(start);
  const double process_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_cpu_start;
  const double thread_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - thread_cpu_start;
  (void)registry.close_session(info->id);
  return {elapsed, process_cpu - thread_cpu};
}

double tmux_seconds(const fs::path& stream) {
  test_support::TmuxServer tmux;
  const auto start = Clock::now();
  if (!tmux.new_session("cat " + test_support::shell_quoted(stream.string()) +
                        "; tmux wait-for -S ingest-done") ||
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

// The shortest time and, apart, the least CPU time.
template <typename Measure>
Timing best_timing_of(int runs, Measure measure) {
  Timing best = measure();
  for (int run = 1; run < runs; ++run) {
    const Timing timing = measure();
    best = {std::min(best.seconds, timing.seconds), std::min(best.cpu_seconds, timing.cpu_seconds)};
  }
  return best;
}

// `tmux_goal`: how many times tmux's rate the session should reach.
void run_stream(std::string_view name, std::string output, double tmux_goal, int runs) {
  output += std::string(kEndMarker) + "\n";
  test_support::TempDir folder;
  const fs::path stream = folder.path() / "stream.txt";
  std::ofstream(stream, std::ios::binary) << output;
  const std::string delivered = bench::as_pty_delivers(output);
  const double megabytes = static_cast<double>(output.size()) / (1 << 20);

  const Timing bare_run = best_timing_of(runs, [&] { return bare_emulator_timing(delivered); });
  const Timing session_run = best_timing_of(runs, [&] { return session_timing(folder.path(), stream); });
  const double bare = bare_run.seconds;
  const double session = session_run.seconds;
  const double tmux = best_of(runs, [&] { return tmux_seconds(stream); });
  const double raw = best_of(runs, [&] { return raw_pty_seconds(folder.path(), stream); });

  fmt::print("{} stream: {:.1f} MiB, best of {} runs\n", name, megabytes, runs);
  fmt::print(
      "(a) bare emulator, 4 KiB chunks: {:7.3f} s  {:7.1f} MB/s  (goal >= 100 MB/s); CPU {:.3f} s, {:.1f} "
      "MB/s\n",
      bare, static_cast<double>(output.size()) / 1e6 / bare, bare_run.cpu_seconds,
      static_cast<double>(output.size()) / 1e6 / bare_run.cpu_seconds);
  fmt::print(
      "(b) session via pty:             {:7.3f} s  {:7.1f} MiB/s  its threads' CPU {:.3f} s, {:.2f}x (a)'s\n",
      session, megabytes / session, session_run.cpu_seconds, session_run.cpu_seconds / bare_run.cpu_seconds);
  fmt::print("(c) tmux pane:                   {:7.3f} s  {:7.1f} MiB/s\n", tmux, megabytes / tmux);
  fmt::print("(d) raw pty:                     {:7.3f} s  {:7.1f} MiB/s\n", raw, megabytes / raw);
  fmt::print("(b)/(c) = {:.2f}  (goal >= {:.1f})\n", tmux / session, tmux_goal);
  fmt::print("(b)/(d) = {:.2f}  (goal >= 0.5)\n\n", raw / session);
}

void run_bench(std::size_t mebibytes, int runs, std::string_view only) {
  const std::size_t half = mebibytes << 19;
  if (only.empty() || only == "mixed") {
    run_stream("mixed (ls -lR half, full-screen redraw half)",
               bench::ls_listing_output(half) + bench::tui_redraw_output(half, 120, 32), 1.5, runs);
  }
  if (only.empty() || only == "plain")
    run_stream("plain ls -l", bench::plain_listing_output(2 * half), 1.5, runs);
  if (only.empty() || only == "chinese") {
    run_stream("Chinese text with emoji", bench::chinese_emoji_output(2 * half), 3.0, runs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string_view only = argc > 3 ? argv[3] : "";
  if (!only.empty() && only != "mixed" && only != "plain" && only != "chinese") {
    fmt::print(stderr, "unknown stream {:?}: mixed, plain or chinese\n", only);
    return 2;
  }
  try {
    run_bench(mebibytes, runs, only);
  } catch (const BenchFailure& failure) {
    fmt::print(stderr, "{}\n", failure.what());
    return 1;
  }
  return 0;
}
