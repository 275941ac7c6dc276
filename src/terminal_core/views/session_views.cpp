/*
 * Joins a live emulator, a cached render of its last lines and the session's details into the
 * snapshots that clients get. Output and resizes change the emulator and its count only; refresh
 * draws the cached render anew and rings the waiting listeners. Snapshots are drawn or fetched
 * under one lock and completed in served under another, so neither is held while waiting for the
 * other.
 */
#include "terminal_core/views/session_views.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "terminal_core/emulator_render/terminal_render.h"
#include "terminal_core/views/rendered_tail.h"

namespace brovanthe {

// The first render is drawn here, so the cached readers have one before the first refresh.
SessionViews::SessionViews(TerminalEmulator emulator, SessionInfo info)
    : emulator_(std::move(emulator)),
      cached_(tail_renderer_.render(emulator_, kCachedLines)),
      info_(std::move(info)) {}

std::string SessionViews::feed(std::string_view bytes) {
  std::unique_lock lock(emulator_lock_);
  emulator_.feed(bytes);
  // Counted after the change but before the lock goes: a reader that sees the new count must wait
  // for the lock, and so renders the changed grid. Counted earlier, outside the lock, the old grid
  // could pass for the new generation.
  count_emulator_change();
  return emulator_.take_replies();
}

void SessionViews::resize_emulator(std::size_t columns, std::size_t rows) {
  std::unique_lock lock(emulator_lock_);
  emulator_.resize(columns, rows);
  count_emulator_change();
}

bool SessionViews::bracketed_paste() const {
  std::shared_lock lock(emulator_lock_);
  return emulator_.bracketed_paste();
}

// Takes info_lock_ itself, so no caller may hold it exclusively. The title and connection state
// are those of this moment, even when the lines come from an older cached render.
TerminalSnapshot SessionViews::served(RenderedTerminal rendered) const {
  std::shared_lock lock(info_lock_);
  SnapshotInputModes input_modes = rendered.input_modes;
  input_modes.at_shell_prompt =
      info_.target == TerminalTarget::Shell && leader_in_foreground_.load(std::memory_order_relaxed);
  return TerminalSnapshot{
      .id = info_.id,
      .title = info_.title,
      .target = info_.target,
      .cwd = info_.cwd,
      .command = info_.command,
      .columns = rendered.columns,
      .rows = rendered.rows,
      .line_offset = rendered.line_offset,
      .total_lines = rendered.total_lines,
      .lines = std::move(rendered.lines),
      // Left in the lines.
      .plain_text = {},
      .cursor = rendered.cursor,
      .connected = info_.connected,
      .alternate_screen = rendered.alternate_screen,
      .input_modes = input_modes,
      .lines_dropped = rendered.lines_dropped,
  };
}

void SessionViews::refresh() {
  // Declared first, so that the render replaced is let go after the locks:
  // its lines go back to the renderer's pool.
  std::optional<RenderedTail> replaced;
  {
    std::shared_lock emulator_lock(emulator_lock_);
    // The emulator lock is only shared, so two refreshes could otherwise use the renderer at once.
    // Holding this one through the swap also keeps an older render from replacing a newer one.
    std::lock_guard renderer_lock(tail_renderer_lock_);
    RenderedTail rendered = tail_renderer_.render(emulator_, kCachedLines);
    std::unique_lock lock(cached_lock_);
    replaced = std::exchange(cached_, std::move(rendered));
    count_change();
  }
  // Rung once the locks are released, so a woken listener does not find them still held by this
  // thread.
  changes_->ring();
}

void SessionViews::mark_disconnected() {
  {
    std::unique_lock lock(info_lock_);
    info_.connected = false;
    count_change();
  }
  changes_->ring();
}

TerminalSnapshot SessionViews::render(std::optional<std::uint64_t> start_line,
                                      std::optional<std::uint64_t> line_limit) const {
  RenderedTerminal rendered;
  {
    std::shared_lock lock(emulator_lock_);
    // No limit means kMaxWindowLines, and a larger request is cut to it.
    const std::uint64_t lines = std::min(line_limit.value_or(kMaxWindowLines), kMaxWindowLines);
    rendered = render_terminal(emulator_, start_line, lines, kMaxWindowReplyBytes);
  }
  return served(std::move(rendered));
}

RenderedTail SessionViews::cached_render() const {
  std::shared_lock lock(cached_lock_);
  return cached_;
}

TerminalSnapshot SessionViews::cached_snapshot() const {
  // Drawn and copied out after the lock: a render never changes once drawn.
  return served(cached_render().expanded());
}

void SessionViews::count_emulator_change() { generation_.fetch_add(1, std::memory_order_release); }

// Moves both counts, for changes that cached snapshots show too. Two feeds and a refresh add 3 to
// generation_ but 1 to cached_generation_, because fed output is not in the cached render until
// the refresh.
void SessionViews::count_change() {
  cached_generation_.fetch_add(1, std::memory_order_release);
  count_emulator_change();
}

// Gives nothing when the cached render cannot supply the tail; it does not fall back to the
// emulator.
std::optional<TerminalSnapshot> SessionViews::cached_tail(std::uint64_t line_count) const {
  auto tail = tail_of(cached_render(), line_count, kMaxWindowReplyBytes);
  if (!tail) return std::nullopt;
  return served(std::move(*tail));
}

SessionInfo SessionViews::with_output(SessionInfo info) const {
  info.output = cached_render().plain_text();
  return info;
}

SessionInfo SessionViews::info() const { return with_output(fields()); }

SessionInfo SessionViews::fields() const {
  std::shared_lock lock(info_lock_);
  return info_;
}

SessionInfo SessionViews::rename(const std::string& title) {
  std::unique_lock lock(info_lock_);
  info_.title = title;
  count_change();
  // Copied before unlocking, so the answer carries this title even if another rename follows at
  // once. The text is added after the unlock, so info_lock_ is not held while it is built.
  SessionInfo info = info_;
  lock.unlock();
  changes_->ring();
  return with_output(std::move(info));
}

}  // namespace brovanthe
