#include "terminal_core/terminal_session.h"

#include "terminal_core/emulator/terminal_size.h"

namespace brovanthe {

TerminalSession::TerminalSession(std::shared_ptr<SessionViews> views, platform::Pty master,
                                 platform::PtyWriter writer, platform::ChildProcess child,
                                 platform::PtyReadStop reader_stop)
    : views_(std::move(views)),
      master_(std::move(master)),
      writer_(std::move(writer)),
      child_(std::move(child)),
      reader_stop_(std::move(reader_stop)) {}

Result<void> TerminalSession::write_input(std::string_view bytes) {
  std::lock_guard lock(writer_lock_);
  if (auto written = writer_.write_all(bytes); !written) {
    return std::move(written).error().context("failed to write to pty");
  }
  if (auto flushed = writer_.flush(); !flushed) {
    return std::move(flushed).error().context("failed to flush pty input");
  }
  return Ok{};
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

Result<void> TerminalSession::terminate() {
  {
    std::lock_guard lock(child_lock_);
    if (auto killed = child_.kill_and_reap(); !killed) {
      return std::move(killed).error().context("failed to terminate child process");
    }
  }
  reader_stop_.raise();
  views_->mark_disconnected();
  return Ok{};
}

}  // namespace brovanthe
