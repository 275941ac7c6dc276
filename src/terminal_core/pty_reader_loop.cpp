#include "terminal_core/pty_reader_loop.h"

#include <array>
#include <exception>

#include "shared/base/logging.h"

namespace brovanthe {
namespace {

constexpr std::size_t kChunkSize = 4096;
// Output already waiting is fed before one refresh, up to this much, so a
// burst costs one render per batch instead of one per 4 KiB.
constexpr std::size_t kBatchLimit = 256 * 1024;

enum class ReadOutcome { data, ended, failed };

ReadOutcome read_chunk(platform::PtyReader& reader, std::array<char, kChunkSize>& buffer, SessionViews& views,
                       std::size_t& fed) {
  auto count = reader.read(buffer);
  if (!count) {
    logger_for("terminal_core")->warn("pty reader stopped: {}", count.error().message());
    return ReadOutcome::failed;
  }
  if (*count == 0) return ReadOutcome::ended;
  views.feed(std::string_view(buffer.data(), *count));
  fed += *count;
  return ReadOutcome::data;
}

void run(platform::PtyReader& reader, SessionViews& views) {
  std::array<char, kChunkSize> buffer;
  while (true) {
    std::size_t fed = 0;
    ReadOutcome outcome = read_chunk(reader, buffer, views, fed);
    while (outcome == ReadOutcome::data && fed < kBatchLimit && reader.has_pending_output()) {
      outcome = read_chunk(reader, buffer, views, fed);
    }
    if (fed > 0) views.refresh();
    if (outcome != ReadOutcome::data) return;
  }
}

}  // namespace

void pty_reader_loop(platform::PtyReader reader, std::shared_ptr<SessionViews> views) {
  try {
    run(reader, *views);
  } catch (const std::exception& error) {
    logger_for("terminal_core")->error("pty reader stopped: {}", error.what());
  }
  views->mark_disconnected();
}

}  // namespace brovanthe
