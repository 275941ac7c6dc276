/*
 * Writes a session's input and the emulator's answers to its pty from one detached thread, so
 * submit need not wait for the program to read. The queue and the thread share a State: submit and
 * ReplySender add work under its lock, and run takes it out and writes with the lock released.
 * Once stop raises the closing flag, run leaves its loop and ends the writes still pending with an
 * error.
 */
#include "terminal_core/sessions/session_input_queue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/log_targets.h"
#include "base/logging.h"

namespace brovanthe {
namespace {

struct PendingWrite {
  std::string bytes;
  SessionInputQueue::Done done;
};

// Logs what a callback throws; on the queue's thread an escaping exception would end the whole
// process.
void report(const SessionInputQueue::Done& done, Result<void> outcome) {
  try {
    done(std::move(outcome));
  } catch (const std::exception& error) {
    logger_for(log_targets::kTerminalCore)->error("input completion failed: {}", error.what());
  }
}

Error session_closed() { return Error("the session is closed").context("failed to write to pty"); }

using Stops = std::span<const platform::StopFlag* const>;

// Input gets no stall limit, unlike replies, so the stop flags must be passed for a closing to
// reach a write in progress.
Result<void> write_pending(platform::PtyWriter& writer, const PendingWrite& write, Stops stops) {
  auto written = writer.write_all(write.bytes, stops);
  if (!written) return std::move(written).error().context("failed to write to pty");
  return Ok{};
}

// No caller waits for these, so a failure is only logged. The stall limit keeps a program that
// ignores its answers from holding up the input behind them.
void write_replies(platform::PtyWriter& writer, std::string_view replies, Stops stops) {
  auto written = writer.write_all(replies, SessionInputQueue::kReplyStallLimit, stops);
  if (!written)
    logger_for(log_targets::kTerminalCore)->debug("terminal replies dropped: {}", written.error().message());
}

}  // namespace

// The thread owns a share of this, so it outlives the queue object until run returns.
struct SessionInputQueue::State {
  State(platform::PtyWriter w, const platform::StopFlag* program_closing)
      : writer(std::move(w)), stops{&closing, program_closing}, stop_count(program_closing ? 2 : 1) {}

  std::mutex lock;
  std::condition_variable changed;
  std::deque<PendingWrite> pending;
  std::string replies;
  // Raised under the lock when the queue stops; a write in progress sees it without the lock.
  platform::StopFlag closing;
  // Only the queue's thread touches the writer.
  platform::PtyWriter writer;
  // The first entry points into this same object. Without a program flag the second is null, and
  // stop_count of 1 keeps it out of the span.
  const platform::StopFlag* const stops[2];
  const std::size_t stop_count;
  Stops watched_stops() const { return Stops(stops, stop_count); }
};

void SessionInputQueue::run(std::shared_ptr<State> state) {
  while (true) {
    std::string replies;
    std::optional<PendingWrite> next;
    {
      std::unique_lock lock(state->lock);
      state->changed.wait(lock, [&] {
        return state->closing.raised() || !state->pending.empty() || !state->replies.empty();
      });
      // Tested before any work is taken, so input still queued at closing is not written.
      if (state->closing.raised()) break;
      // Takes all waiting answers at once and ahead of input, so a program that asked the terminal
      // something is not kept waiting behind queued keys.
      replies.swap(state->replies);
      if (replies.empty()) {
        // The wait ended without closing and without replies, so pending holds at least one write.
        next = std::move(state->pending.front());
        state->pending.pop_front();
      }
    }
    if (next) {
      report(next->done, write_pending(state->writer, *next, state->watched_stops()));
    } else {
      write_replies(state->writer, replies, state->watched_stops());
    }
  }
  std::deque<PendingWrite> dropped;
  {
    std::lock_guard lock(state->lock);
    dropped.swap(state->pending);
  }
  // Reported without the lock, because a callback may call submit, which takes it. Nothing joins
  // pending any more, since submit refuses once closing is raised.
  for (auto& write : dropped) report(write.done, session_closed());
}

Result<SessionInputQueue> SessionInputQueue::start(platform::PtyWriter writer,
                                                   const platform::StopFlag* program_closing) {
  auto state = std::make_shared<State>(std::move(writer), program_closing);
  try {
    // Detached, so stopping the queue does not wait for a write in progress.
    std::thread(run, state).detach();
  } catch (const std::system_error& error) {
    return Error("failed to start pty writer", Error(error.what()));
  }
  return SessionInputQueue(std::move(state));
}

SessionInputQueue::~SessionInputQueue() {
  if (state_) stop();
}

void SessionInputQueue::submit(std::string bytes, Done done) {
  {
    std::lock_guard lock(state_->lock);
    if (!state_->closing.raised()) {
      state_->pending.push_back({std::move(bytes), std::move(done)});
      state_->changed.notify_one();
      return;
    }
  }
  // Reached only after closing, when done has not been moved from; it runs on the calling thread
  // with the lock released.
  report(done, session_closed());
}

// Blocks until the write has ended, which keeps the captured promise alive. It must not be called
// from a completion callback: the queue's thread would wait for itself.
Result<void> SessionInputQueue::write(std::string bytes) {
  std::promise<Result<void>> outcome;
  auto written = outcome.get_future();
  submit(std::move(bytes), [&outcome](Result<void> result) { outcome.set_value(std::move(result)); });
  return written.get();
}

void SessionInputQueue::ReplySender::send(std::string_view replies) const {
  if (replies.empty()) return;
  auto state = state_.lock();
  if (!state) return;
  std::lock_guard lock(state->lock);
  // Answers that would pass the limit are dropped whole, so no escape sequence is cut in the
  // middle here.
  if (state->closing.raised() || state->replies.size() + replies.size() > kPendingReplyLimit) return;
  state->replies += replies;
  state->changed.notify_one();
}

void SessionInputQueue::stop() {
  // Without the lock, the flag could rise between run's test and its sleep, and the wake-up would
  // be lost.
  std::lock_guard lock(state_->lock);
  state_->closing.raise();
  state_->changed.notify_one();
}

}  // namespace brovanthe
