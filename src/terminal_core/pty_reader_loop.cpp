#include "terminal_core/pty_reader_loop.h"

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "base/logging.h"

namespace brovanthe {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkSize = 4096;
// Output already waiting is read into one batch, up to this much, and fed
// under one write lock: renders of the session wait at most for one batch (a
// few milliseconds) instead of losing the lock to this thread again and again
// between chunks.
constexpr std::size_t kBatchLimit = 64 * 1024;
// While output streams the views are refreshed at this pace, a display frame,
// rather than after every batch: a refresh costs about as much as ingesting
// the batch. They are always refreshed once the output pauses.
constexpr std::chrono::milliseconds kRefreshInterval{16};

enum class ReadOutcome { data, nothing_waiting, ended, failed };

Result<std::optional<std::size_t>> read_from(platform::PtyReader& reader, std::span<char> buffer, bool wait) {
  if (!wait) return reader.read_waiting(buffer);
  auto count = reader.read(buffer);
  if (!count) return std::move(count).error();
  return std::optional<std::size_t>(*count);
}

// Appends one chunk of output to `batch`, waiting for it or only taking what is already there.
ReadOutcome read_chunk(platform::PtyReader& reader, std::string& batch, bool wait) {
  std::array<char, kChunkSize> buffer;
  const auto count = read_from(reader, buffer, wait);
  if (!count) {
    logger_for("terminal_core")->warn("pty reader stopped: {}", count.error().message());
    return ReadOutcome::failed;
  }
  if (!*count) return ReadOutcome::nothing_waiting;
  if (**count == 0) return ReadOutcome::ended;
  batch.append(buffer.data(), **count);
  return ReadOutcome::data;
}

void run(platform::PtyReader& reader, SessionViews& views, const SessionInputQueue::ReplySender& replies) {
  std::string batch;
  batch.reserve(kBatchLimit + kChunkSize);
  Clock::time_point last_refresh = Clock::now() - kRefreshInterval;
  bool views_behind = false;
  while (true) {
    batch.clear();
    ReadOutcome outcome = read_chunk(reader, batch, true);
    while (outcome == ReadOutcome::data && batch.size() < kBatchLimit) {
      outcome = read_chunk(reader, batch, false);
    }
    if (!batch.empty()) {
      replies.send(views.feed(batch));
      views_behind = true;
    }
    const bool output_ended = outcome == ReadOutcome::ended || outcome == ReadOutcome::failed;
    // A batch cut at its limit may or may not have more behind it.
    const bool output_waiting = outcome == ReadOutcome::data && reader.has_pending_output();
    const Clock::time_point now = Clock::now();
    if (views_behind && (!output_waiting || now - last_refresh >= kRefreshInterval)) {
      views.refresh();
      last_refresh = now;
      views_behind = false;
    }
    if (output_ended) return;
  }
}

}  // namespace

void pty_reader_loop(platform::PtyReader reader, std::shared_ptr<SessionViews> views,
                     SessionInputQueue::ReplySender replies) {
  try {
    run(reader, *views, replies);
  } catch (const std::exception& error) {
    logger_for("terminal_core")->error("pty reader stopped: {}", error.what());
  }
  views->mark_disconnected();
}

}  // namespace brovanthe
