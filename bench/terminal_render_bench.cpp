// Times, on a 120 × 32 terminal with a full 500-line tail of coloured `ls -lR`
// output: ingesting one 4096-byte chunk, a 96-line window render, a full
// 500-line render, and the session's 500-line refresh after one chunk and
// after a one-line change, the first 96-line tail read after each refresh
// (which draws the lines the refresh kept) and a second one, and six
// refreshed chunks with one read, as a client polls streaming output; prints
// each relative to the chunk's ingest.
// Usage: terminal_render_bench [repetitions (300)]

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "terminal_core/emulator_model/terminal_emulator.h"
#include "terminal_core/emulator_render/terminal_render.h"
#include "terminal_core/views/session_views.h"
#include "terminal_output_samples.h"

namespace {

using namespace brovanthe;
// The calling thread's CPU time: every step runs on this thread alone, and on
// a shared machine wall time would also count other programs' turns.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static time_point now() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return time_point(std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec));
  }
};
using Clock = ThreadCpuClock;

constexpr std::size_t kChunk = 4096;

// Microseconds per call of `step`, averaged over `repetitions` calls.
template <typename Step>
double microseconds_per(int repetitions, Step step) {
  const auto start = Clock::now();
  for (int i = 0; i < repetitions; ++i) step(i);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repetitions;
}

// Microseconds per call of `timed`, each after an untimed call of `untimed`.
template <typename Untimed, typename Timed>
double microseconds_after(int repetitions, Untimed untimed, Timed timed) {
  Clock::duration spent{};
  for (int i = 0; i < repetitions; ++i) {
    untimed(i);
    const auto start = Clock::now();
    timed(i);
    spent += Clock::now() - start;
  }
  return std::chrono::duration<double, std::micro>(spent).count() / repetitions;
}

std::string_view chunk_of(const std::string& stream, int index) {
  const std::size_t chunks = stream.size() / kChunk;
  return std::string_view(stream).substr((static_cast<std::size_t>(index) % chunks) * kChunk, kChunk);
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 300;
  const std::string stream = bench::as_pty_delivers(bench::ls_listing_output(64 << 20));

  TerminalEmulator emulator(120, 32);
  const double ingest = microseconds_per(repetitions * 4, [&](int i) { emulator.feed(chunk_of(stream, i)); });

  const std::uint64_t window_start = emulator.total_lines() - 96 - 200;
  const double window = microseconds_per(
      repetitions, [&](int) { (void)render_terminal(emulator, window_start, std::uint64_t{96}); });
  const double full_tail = microseconds_per(
      repetitions, [&](int) { (void)render_terminal(emulator, std::nullopt, std::uint64_t{500}); });

  SessionViews views(std::move(emulator), SessionInfo{});
  views.refresh();
  int next_chunk = repetitions * 4;  // every step below meets new output
  const auto feed_chunk = [&](int) { views.feed(chunk_of(stream, next_chunk++)); };
  const auto type_letter = [&](int i) { views.feed(i % 2 == 0 ? "x" : "\b \b"); };
  const auto refresh = [&](int) { views.refresh(); };
  const auto read_tail = [&](int) { (void)views.cached_tail(96); };
  const auto one_then_other = [](auto one, auto other) {
    return [=](int i) {
      one(i);
      other(i);
    };
  };
  const auto feed_and_refresh = one_then_other(feed_chunk, refresh);
  // A session's first reads draw into lines never drawn before, and the
  // allocator settles: the rows below measure the steady state after them.
  (void)microseconds_after(repetitions, feed_and_refresh, read_tail);

  const double chunk_refresh = microseconds_after(repetitions, feed_chunk, refresh);
  const double chunk_read = microseconds_after(repetitions, feed_and_refresh, read_tail);
  // The same read once the first has drawn the lines: what is left is the cut.
  const double chunk_read_again =
      microseconds_after(repetitions, one_then_other(feed_and_refresh, read_tail), read_tail);
  // Streaming output refreshed every 16 ms and a client polling every 100 ms:
  // six refreshes and one read.
  const double polled_stream = microseconds_after(repetitions * 6, feed_chunk,
                                                  [&](int i) {
                                                    refresh(i);
                                                    if (i % 6 == 5) read_tail(i);
                                                  }) *
                               6;
  const double typing_refresh = microseconds_after(repetitions, type_letter, refresh);
  const double typing_read = microseconds_after(repetitions, one_then_other(type_letter, refresh), read_tail);

  const auto print_row = [&](std::string_view name, double microseconds) {
    fmt::print("{:<50}{:8.1f} us  {:6.2f} x chunk\n", name, microseconds, microseconds / ingest);
  };
  fmt::print("{:<50}{:8.1f} us\n", "one 4096-byte chunk ingested:", ingest);
  print_row("96-line window render:", window);
  print_row("500-line render (render_terminal):", full_tail);
  print_row("500-line refresh after one chunk:", chunk_refresh);
  print_row("  the first 96-line tail read after it:", chunk_read);
  print_row("  the same read again:", chunk_read_again);
  print_row("six chunks refreshed, then a 96-line tail read:", polled_stream);
  print_row("500-line refresh after a typed letter:", typing_refresh);
  print_row("  the first 96-line tail read after it:", typing_read);
  return 0;
}
