/*
 * Carries out a session's operations on its pty, input queue, child and views. Input goes to the
 * queue, a resize reaches the pty and then the emulator, and terminate() ends the child before it
 * shuts down the rest.
 */
#include "terminal_core/terminal_session.h"

#include "terminal_core/emulator/terminal_size.h"

namespace brovanthe {

TerminalSession::TerminalSession(std::shared_ptr<SessionViews> views, platform::Pty master,
                                 SessionInputQueue input, platform::ChildProcess child,
                                 platform::PtyReadStop reader_stop)
    : views_(std::move(views)),
      master_(std::move(master)),
      input_(std::move(input)),
      child_(std::move(child)),
      reader_stop_(std::move(reader_stop)) {}

Result<void> TerminalSession::write_input(std::string_view bytes) { return input_.write(std::string(bytes)); }

void TerminalSession::submit_input(std::string bytes, SessionInputQueue::Done done) {
  input_.submit(std::move(bytes), std::move(done));
}

Result<void> TerminalSession::resize(std::uint64_t columns, std::uint64_t rows) {
  std::lock_guard resize_lock(resize_lock_);
  const TerminalSize size = clamp_terminal_size(columns, rows);
  {
    // The inner scope frees this lock before the views are touched, while `resize_lock_` stays
    // held to the end.
    std::lock_guard lock(master_lock_);
    const platform::PtySize pty_size{static_cast<std::uint16_t>(size.columns),
                                     static_cast<std::uint16_t>(size.rows)};
    // The pty goes first: if it refuses the size, the emulator keeps its old one.
    if (auto resized = master_.resize(pty_size); !resized) {
      return std::move(resized).error().context("failed to resize pty");
    }
  }
  views_->resize_emulator(size.columns, size.rows);
  views_->refresh();
  return Ok{};
}

Result<void> TerminalSession::terminate() {
  {
    std::lock_guard lock(child_lock_);
    // A failure returns here, before the reader, the input queue and the views are told to stop.
    if (auto killed = child_.kill_and_reap(); !killed) {
      return std::move(killed).error().context("failed to terminate child process");
    }
  }
  reader_stop_.raise();
  input_.stop();
  views_->mark_disconnected();
  return Ok{};
}

}  // namespace brovanthe
