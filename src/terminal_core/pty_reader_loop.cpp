#include "terminal_core/pty_reader_loop.h"

#include <array>
#include <exception>
#include <string>

#include "base/logging.h"

namespace brovanthe {
namespace {

constexpr std::size_t kChunkSize = 4096;
// Output already waiting is read into one batch, up to this much, and fed
// under one write lock before one refresh: a burst costs one render per batch
// instead of one per 4 KiB, and renders of the session wait at most for one
// batch (a few milliseconds) instead of losing the lock to this thread again
// and again between chunks.
constexpr std::size_t kBatchLimit = 64 * 1024;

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
  while (true) {
    batch.clear();
    ReadOutcome outcome = read_chunk(reader, batch);
    while (outcome == ReadOutcome::data && batch.size() < kBatchLimit && reader.has_pending_output()) {
      outcome = read_chunk(reader, batch);
    }
    if (!batch.empty()) {
      replies.send(views.feed(batch));
      views.refresh();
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
