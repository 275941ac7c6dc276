#include "terminal_core/sessions/terminal_session.h"

#include <vector>

#include "base/log_targets.h"
#include "base/logging.h"
#include "terminal_core/emulator_model/terminal_size.h"

namespace brovanthe {

TerminalSession::TerminalSession(std::shared_ptr<SessionViews> views, platform::Pty master,
                                 SessionInputQueue input, platform::ChildProcess child,
                                 platform::PtyReadStop reader_stop, std::shared_ptr<ViewCacheBudget> budget)
    : views_(std::move(views)),
      master_(std::move(master)),
      input_(std::move(input)),
      child_(std::move(child)),
      reader_stop_(std::move(reader_stop)),
      replies_(std::move(budget)) {}

Result<void> TerminalSession::write_input(std::string_view bytes) { return input_.write(std::string(bytes)); }

void TerminalSession::submit_input(std::string bytes, InputKind kind, SessionInputQueue::Done done) {
  if (kind == InputKind::pasted && views_->bracketed_paste()) bytes = bracketed_paste(bytes);
  input_.submit(std::move(bytes), std::move(done));
}

Result<void> TerminalSession::resize(std::uint64_t columns, std::uint64_t rows) {
  std::lock_guard resize_lock(resize_lock_);
  const TerminalSize size = clamp_terminal_size(columns, rows);
  {
    std::lock_guard lock(master_lock_);
    const platform::PtySize pty_size{static_cast<std::uint16_t>(size.columns),
                                     static_cast<std::uint16_t>(size.rows)};
    if (auto resized = master_.resize(pty_size); !resized) {
      return std::move(resized).error().context("failed to resize pty");
    }
  }
  views_->resize_emulator(size.columns, size.rows);
  views_->refresh();
  return Ok{};
}

void TerminalSession::hang_up() {
  // Input not written yet reaches no program from here on: once the terminal is hung up, a write
  // stalled on it would go on into nothing and be reported as sent.
  input_.stop();
  auto terminal = [this] {
    std::lock_guard lock(master_lock_);
    return master_.job_control();
  }();
  // Unread, the terminal's foreground group goes without; end() still kills
  // the child's process group.
  if (!terminal) {
    logger_for(log_targets::kTerminalCore)
        ->warn("cannot read the terminal's foreground group: {}", terminal.error().chain());
  }
  std::lock_guard lock(child_lock_);
  if (auto hung_up = child_.hang_up(terminal ? *terminal : platform::PtyJobControl{}); !hung_up) {
    logger_for(log_targets::kTerminalCore)->warn("cannot hang up the session: {}", hung_up.error().chain());
  }
}

Result<void> TerminalSession::end(std::chrono::steady_clock::time_point deadline) {
  TerminalSession* const self = this;
  return end_sessions(std::span(&self, 1), deadline);
}

Result<void> TerminalSession::end_all(std::span<const std::shared_ptr<TerminalSession>> sessions,
                                      std::chrono::steady_clock::time_point deadline) {
  std::vector<TerminalSession*> ending;
  ending.reserve(sessions.size());
  for (const auto& session : sessions) ending.push_back(session.get());
  return end_sessions(ending, deadline);
}

Result<void> TerminalSession::end_sessions(std::span<TerminalSession* const> sessions,
                                           std::chrono::steady_clock::time_point deadline) {
  Result<void> outcome = Ok{};
  {
    // Each child's lock is held until it is reaped, so none is reaped
    // elsewhere (end_after_output) while its session is hung up.
    std::vector<std::unique_lock<std::mutex>> locks;
    std::vector<platform::ChildProcess*> children;
    locks.reserve(sessions.size());
    children.reserve(sessions.size());
    for (TerminalSession* session : sessions) {
      locks.emplace_back(session->child_lock_);
      if (auto waited = session->child_.wait_for_end(deadline); !waited) {
        logger_for(log_targets::kTerminalCore)
            ->warn("cannot wait for the child to end: {}", waited.error().chain());
      }
      children.push_back(&session->child_);
    }
    if (auto killed = platform::ChildProcess::kill_and_reap_all(children); !killed) {
      outcome = std::move(killed).error().context("failed to terminate child process");
    }
  }
  for (TerminalSession* session : sessions) {
    session->reader_stop_.raise();
    session->input_.stop();
    session->views_->mark_disconnected();
  }
  return outcome;
}

Result<void> TerminalSession::terminate() {
  hang_up();
  return end(std::chrono::steady_clock::now() + kHangUpGrace);
}

void TerminalSession::end_after_output() {
  input_.stop();
  // The output ends as the child closes its files, a moment before it becomes
  // a zombie. A child that closed its terminal but lives on is reaped when the
  // session is closed.
  constexpr std::chrono::seconds kExitAfterOutputEnd{1};
  std::lock_guard lock(child_lock_);
  auto ended = child_.wait_for_end(std::chrono::steady_clock::now() + kExitAfterOutputEnd);
  if (!ended) {
    logger_for(log_targets::kTerminalCore)
        ->warn("cannot wait for the child to end: {}", ended.error().chain());
  } else if (*ended) {
    if (auto reaped = child_.try_wait(); !reaped) {
      logger_for(log_targets::kTerminalCore)->warn("cannot reap the child: {}", reaped.error().chain());
    }
  }
}

}  // namespace brovanthe
