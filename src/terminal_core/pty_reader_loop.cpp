#include "terminal_core/pty_reader_loop.h"

#include <array>
#include <chrono>
#include <exception>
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

enum class ReadOutcome { data, ended, failed };

ReadOutcome read_chunk(platform::PtyReader& reader, std::string& batch) {
  std::array<char, kChunkSize> buffer;
  auto count = reader.read(buffer);
  if (!count) {
    logger_for("terminal_core")->warn("pty reader stopped: {}", count.error().message());
    return ReadOutcome::failed;
  }
  if (*count == 0) return ReadOutcome::ended;
  batch.append(buffer.data(), *count);
  return ReadOutcome::data;
}

void run(platform::PtyReader& reader, SessionViews& views, const SessionInputQueue::ReplySender& replies) {
  std::string batch;
  batch.reserve(kBatchLimit + kChunkSize);
  Clock::time_point last_refresh = Clock::now() - kRefreshInterval;
  bool views_behind = false;
  while (true) {
    batch.clear();
    ReadOutcome outcome = read_chunk(reader, batch);
    while (outcome == ReadOutcome::data && batch.size() < kBatchLimit && reader.has_pending_output()) {
      outcome = read_chunk(reader, batch);
    }
    if (!batch.empty()) {
      replies.send(views.feed(batch));
      views_behind = true;
    }
    const Clock::time_point now = Clock::now();
    if (views_behind && (outcome != ReadOutcome::data || !reader.has_pending_output() ||
                         now - last_refresh >= kRefreshInterval)) {
      views.refresh();
      last_refresh = now;
      views_behind = false;
    }
    if (outcome != ReadOutcome::data) return;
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
