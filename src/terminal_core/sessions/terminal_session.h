#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/child_process.h"
#include "platform/pty.h"
#include "platform/pty_reader.h"
#include "terminal_core/sessions/pasted_input.h"
#include "terminal_core/sessions/session_input_queue.h"
#include "terminal_core/views/session_reply_cache.h"
#include "terminal_core/views/session_views.h"

namespace brovanthe {

// One terminal session: its views (shared with its reader thread), its input
// queue (with a thread of its own), and the pty's master side and the child,
// each behind a mutex that is never held together with another session lock.
// A resize holds its own mutex around the whole resize (taken before any other
// session lock), so two resizes at once cannot leave the pty and the emulator
// at different sizes.
class TerminalSession {
 public:
  // `budget` holds what the session's replies keep, with every other session's.
  TerminalSession(std::shared_ptr<SessionViews> views, platform::Pty master, SessionInputQueue input,
                  platform::ChildProcess child, platform::PtyReadStop reader_stop,
                  std::shared_ptr<ViewCacheBudget> budget);

  SessionViews& views() { return *views_; }
  // What it keeps weighs on the shared budget, which lets go of a closed session's replies as
  // newer ones are kept.
  SessionReplyCache& replies() { return replies_; }

  // Waits for the write; submit_input does not. A paste goes between the
  // paste's marks while the program has bracketed paste on.
  Result<void> write_input(std::string_view bytes);
  void submit_input(std::string bytes, InputKind kind, SessionInputQueue::Done done);
  // Clamped by clamp_terminal_size before the pty and the emulator see it.
  Result<void> resize(std::uint64_t columns, std::uint64_t rows);

  // Closing, as closing a terminal does, in two steps so that a shutdown can
  // hang every session up before it waits. hang_up() stops the input queue
  // (what is not written yet fails) and sends SIGHUP to the terminal's
  // foreground process group and to the child (a shell passes it on to its
  // jobs). end() waits until the child has ended or `deadline` has
  // passed, then kills what is left of the child's process group, stops the
  // reader thread (a background job may keep the pty open) and the input
  // queue, and marks the session disconnected. Programs that chose to outlive
  // a hang-up (nohup, a session of their own) are left running.
  void hang_up();
  Result<void> end(std::chrono::steady_clock::time_point deadline);
  // end() for many sessions, whose programs are killed together: what is left
  // of their sessions is hung up in one pass over the system's processes.
  static Result<void> end_all(std::span<const std::shared_ptr<TerminalSession>> sessions,
                              std::chrono::steady_clock::time_point deadline);
  // Both, end() given kHangUpGrace. Blocks the calling thread for up to that long.
  Result<void> terminate();
  // Time for a hung-up shell to pass the hang-up on to its jobs and end; a
  // shell that does ends the wait sooner. Generous: a busy machine may be slow
  // to run the shell, and the jobs it could not reach would outlive it.
  static constexpr std::chrono::milliseconds kHangUpGrace{1000};

  // For the reader thread once the output has ended. Nothing reads the
  // terminal any more: input fails from now on, so that a client typing into
  // an ended program hears so rather than nothing. The child is exiting, and is
  // reaped now rather than left a zombie until the session is closed.
  void end_after_output();

 private:
  static Result<void> end_sessions(std::span<TerminalSession* const> sessions,
                                   std::chrono::steady_clock::time_point deadline);

  std::shared_ptr<SessionViews> views_;
  std::mutex resize_lock_;
  std::mutex master_lock_;
  platform::Pty master_;
  SessionInputQueue input_;
  std::mutex child_lock_;
  platform::ChildProcess child_;
  platform::PtyReadStop reader_stop_;
  SessionReplyCache replies_;
};

}  // namespace brovanthe
