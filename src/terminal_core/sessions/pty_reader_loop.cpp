#include "terminal_core/sessions/pty_reader_loop.h"

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/thread_priority.h"
#include "terminal_core/sessions/output_handoff.h"

namespace brovanthe {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkSize = 4096;
// The emulator takes the pending output as one batch under one write lock, so
// renders of the session wait at most for one batch (a few milliseconds);
// the reading side waits while this much is pending.
constexpr std::size_t kBatchLimit = 64 * 1024;
// While output streams the views are refreshed at this pace, a display frame,
// rather than after every batch: a refresh costs about as much as ingesting
// the batch. They are always refreshed once the output pauses.
constexpr std::chrono::milliseconds kRefreshInterval{16};
// A batch of half a read's worth or more says the child writes faster than it
// is read; then output that stops for this long has paused.
constexpr std::size_t kStreamingBatch = kChunkSize / 2;
constexpr std::chrono::microseconds kStreamGap{2000};

void log_stop(std::string_view reason) {
  logger_for(log_targets::kTerminalCore)->warn("pty reader stopped: {}", reason);
}

// A session that streams output weighs, its reading and feeding together, as one of the threads
// that answer clients and write input: under load neither side starves the other. Until then both
// run at the usual priority, so that a quiet session's echo beside many floods is not queued
// behind them. The step is one way: a thread may lower its priority but not raise it again.

// The reading side: moves the pty's output into the handoff until it ends.
// Output already waiting is read without a poll; the thread waits in poll
// only when there is none.
void read_output(platform::PtyReader& reader, OutputHandoff& handoff) {
  std::array<char, kChunkSize> buffer;
  bool in_background = false;
  while (true) {
    auto waiting = reader.read_waiting(buffer);
    if (!waiting) {
      log_stop(waiting.error().message());
      return;
    }
    std::size_t count = 0;
    if (*waiting) {
      count = **waiting;
    } else {
      auto read = reader.read(buffer);
      if (!read) {
        log_stop(read.error().message());
        return;
      }
      count = *read;
    }
    // A read of half a chunk or more says the child writes faster than it is read: from then on
    // this side weighs as background work too.
    if (count >= kStreamingBatch && !in_background) {
      platform::run_this_thread_in_background();
      in_background = true;
    }
    if (count == 0 || !handoff.put(std::string_view(buffer.data(), count))) return;
  }
}

// Whether the session's shell has the terminal: a program it starts takes the
// foreground before it draws, and the shell takes it back before its prompt,
// so a sample beside each refresh follows both. Two system calls.
void sample_foreground(const platform::PtyReader& reader, SessionViews& views) {
  auto terminal = reader.job_control();
  views.note_leader_in_foreground(terminal && terminal->leader_in_foreground());
}

// The feeding side: feeds each batch to the emulator, sends its answers and
// refreshes the views once the output pauses, and every kRefreshInterval
// while it streams. A child that writes faster than it is read leaves gaps of
// a few microseconds between reads: those are waited out for a moment rather
// than taken for a pause, while a small batch, such as a typed letter's echo,
// is shown at once.
void feed_output(OutputHandoff& handoff, const platform::PtyReader& reader, SessionViews& views,
                 const SessionInputQueue::ReplySender& replies) {
  std::string batch;
  Clock::time_point last_refresh = Clock::now() - kRefreshInterval;
  bool views_behind = false;
  bool streaming = false;
  bool in_background = false;
  while (true) {
    std::optional<std::chrono::microseconds> wait_limit;  // up to date views: wait for output
    if (views_behind) wait_limit = streaming ? kStreamGap : std::chrono::microseconds::zero();
    const bool more_may_come = handoff.take(batch, wait_limit);
    if (!batch.empty()) {
      replies.send(views.feed(batch));
      views_behind = true;
    }
    streaming = batch.size() >= kStreamingBatch;
    if (streaming && !in_background) {
      platform::run_this_thread_in_background();
      in_background = true;
    }
    const Clock::time_point now = Clock::now();
    if (views_behind && (batch.empty() || now - last_refresh >= kRefreshInterval)) {
      sample_foreground(reader, views);
      views.refresh();
      last_refresh = now;
      views_behind = false;
    }
    // The end comes with an empty batch, after which the views were refreshed.
    if (!more_may_come) return;
  }
}

void run(platform::PtyReader reader, SessionViews& views, const SessionInputQueue::ReplySender& replies) {
  auto stop = reader.stop_handle();
  if (!stop) {
    log_stop(stop.error().message());
    return;
  }
  OutputHandoff handoff(kBatchLimit);
  std::thread reading([&] {
    try {
      read_output(reader, handoff);
    } catch (const std::exception& error) {
      logger_for(log_targets::kTerminalCore)->error("pty reader stopped: {}", error.what());
    }
    handoff.end();
  });
  // However the feeding ends, the reading thread is stopped and joined.
  struct Join {
    std::thread& thread;
    OutputHandoff& handoff;
    platform::PtyReadStop& stop;
    ~Join() {
      handoff.close();
      stop.raise();
      thread.join();
    }
  } join{reading, handoff, *stop};
  feed_output(handoff, reader, views, replies);
}

}  // namespace

void pty_reader_loop(platform::PtyReader reader, std::shared_ptr<SessionViews> views,
                     SessionInputQueue::ReplySender replies) {
  try {
    run(std::move(reader), *views, replies);
  } catch (const std::exception& error) {
    logger_for(log_targets::kTerminalCore)->error("pty reader stopped: {}", error.what());
  }
  views->mark_disconnected();
}

}  // namespace brovanthe
