#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/result.h"
#include "platform/child_process.h"
#include "platform/pty.h"
#include "platform/pty_reader.h"
#include "platform/pty_writer.h"
#include "terminal_core/session_views.h"

namespace brovanthe {

// One terminal session: its views (shared with its reader thread) and the
// pty's master side, the writer into the child and the child, each behind a
// mutex that is never held together with another session lock. A resize holds
// its own mutex around the whole resize (taken before any other session lock),
// so two resizes at once cannot leave the pty and the emulator at different
// sizes.
class TerminalSession {
 public:
  TerminalSession(std::shared_ptr<SessionViews> views, platform::Pty master, platform::PtyWriter writer,
                  platform::ChildProcess child, platform::PtyReadStop reader_stop);

  SessionViews& views() { return *views_; }

  Result<void> write_input(std::string_view bytes);
  // Clamped by clamp_terminal_size before the pty and the emulator see it.
  Result<void> resize(std::uint64_t columns, std::uint64_t rows);
  // Kills the child's process group, stops the reader thread (a background
  // job may keep the pty open) and marks the session disconnected.
  Result<void> terminate();

 private:
  std::shared_ptr<SessionViews> views_;
  std::mutex resize_lock_;
  std::mutex master_lock_;
  platform::Pty master_;
  std::mutex writer_lock_;
  platform::PtyWriter writer_;
  std::mutex child_lock_;
  platform::ChildProcess child_;
  platform::PtyReadStop reader_stop_;
};

}  // namespace brovanthe
