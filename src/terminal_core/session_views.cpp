/*
 * Holds a session's emulator beside two copies that clients read without touching it: the session
 * info and a cached snapshot. Feeding and resizing change the emulator alone, and refresh then
 * draws it into both copies. render draws the emulator afresh instead. Where locks nest, the order
 * is emulator, tail renderer, snapshot.
 */
#include "terminal_core/session_views.h"

#include <mutex>

#include "terminal_core/emulator/terminal_render.h"

namespace brovanthe {

SessionViews::SessionViews(TerminalEmulator emulator, SessionInfo info)
    : emulator_(std::move(emulator)), info_(std::move(info)) {
  // Read from info_, because the parameter has already been moved from.
  cached_.id = info_.id;
  cached_.title = info_.title;
  cached_.target = info_.target;
  cached_.cwd = info_.cwd;
  cached_.command = info_.command;
  cached_.columns = emulator_.columns();
  cached_.rows = emulator_.rows();
  cached_.total_lines = emulator_.total_lines();
  // Gives readers a blank screen of the right size until the first refresh.
  cached_.lines = blank_snapshot_lines(emulator_.rows(), emulator_.columns());
  cached_.connected = info_.connected;
}

void SessionViews::feed(std::string_view bytes) {
  std::unique_lock lock(emulator_lock_);
  emulator_.feed(bytes);
}

void SessionViews::resize_emulator(std::size_t columns, std::size_t rows) {
  std::unique_lock lock(emulator_lock_);
  emulator_.resize(columns, rows);
}

TerminalSnapshot SessionViews::session_fields() const {
  std::shared_lock lock(snapshot_lock_);
  return session_fields_of(cached_);
}

// The caller holds emulator_lock_; session_fields takes snapshot_lock_ itself, so that one must be
// free.
TerminalSnapshot SessionViews::render_locked(std::optional<std::uint64_t> start_line,
                                             std::optional<std::uint64_t> line_limit) const {
  return render_terminal(emulator_, session_fields(), start_line, line_limit);
}

void SessionViews::refresh() {
  // Held until the cache is written: refreshes that overlap draw the same emulator state, so none
  // can store an older screen over a newer one.
  std::shared_lock emulator_lock(emulator_lock_);
  TerminalSnapshot rendered;
  {
    // The shared lock above admits several refreshes at once, so the tail renderer needs a lock of
    // its own.
    std::lock_guard renderer_lock(tail_renderer_lock_);
    rendered = tail_renderer_.render(emulator_, session_fields(), kCachedLines);
  }
  {
    std::unique_lock lock(info_lock_);
    // Copied here because plain_text is moved into the cache further down.
    info_.output = rendered.plain_text;
  }
  // Only the rendered parts are replaced: a rename or a disconnect that lands
  // while this render runs must not be undone by its older copy of the fields.
  std::unique_lock lock(snapshot_lock_);
  cached_.columns = rendered.columns;
  cached_.rows = rendered.rows;
  cached_.line_offset = rendered.line_offset;
  cached_.total_lines = rendered.total_lines;
  cached_.lines = std::move(rendered.lines);
  cached_.plain_text = std::move(rendered.plain_text);
  cached_.cursor = rendered.cursor;
}

void SessionViews::mark_disconnected() {
  {
    std::unique_lock lock(info_lock_);
    info_.connected = false;
  }
  std::unique_lock lock(snapshot_lock_);
  cached_.connected = false;
}

TerminalSnapshot SessionViews::render(std::optional<std::uint64_t> start_line,
                                      std::optional<std::uint64_t> line_limit) const {
  std::shared_lock lock(emulator_lock_);
  return render_locked(start_line, line_limit);
}

TerminalSnapshot SessionViews::cached_snapshot() const {
  std::shared_lock lock(snapshot_lock_);
  return cached_;
}

SessionInfo SessionViews::info() const {
  std::shared_lock lock(info_lock_);
  return info_;
}

// The title is kept twice: info reads one copy, while snapshots, fresh renders included, take
// theirs from cached_.
SessionInfo SessionViews::rename(const std::string& title) {
  {
    std::unique_lock lock(info_lock_);
    info_.title = title;
  }
  {
    std::unique_lock lock(snapshot_lock_);
    cached_.title = title;
  }
  // info takes info_lock_ again, so the block above must have released it.
  return info();
}

}  // namespace brovanthe
