#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/change_bell.h"
#include "protocol/terminal_views.h"
#include "terminal_core/emulator_model/terminal_emulator.h"
#include "terminal_core/emulator_render/rendered_terminal.h"
#include "terminal_core/emulator_render/tail_renderer.h"

namespace brovanthe {

// The three parts of a session that its reader thread shares with the
// registry: the emulator, the cached render of its tail and the SessionInfo,
// each behind a reader-writer lock of its own. The SessionInfo is the one home
// of the session's fields (title, connected, ...); they join a render only when
// a snapshot is served, so a refresh never writes back a title or a
// `connected` older than a rename or a disconnect that landed during it.
//
// Lock order: the emulator's lock, then the tail renderer's, then the cached
// render's or the SessionInfo's; the latter two are never held together. The
// first read of a cached render draws it under the render's drawing lock and
// each line's own, taken with none of these held.
class SessionViews {
 public:
  // The cached snapshot always shows the last lines up to this many.
  static constexpr std::uint64_t kCachedLines = 500;
  // A rendered window holds at most this many lines (the largest any page
  // asks for), and its lines take at most this much of a reply: a window
  // over 100,000 lines of 1,000 columns would otherwise build gigabytes.
  static constexpr std::uint64_t kMaxWindowLines = 5000;
  static constexpr std::size_t kMaxWindowReplyBytes = 63 * 1024 * 1024;

  SessionViews(TerminalEmulator emulator, SessionInfo info);

  // Feeds the child's output to the emulator under its write lock and returns
  // the emulator's answers to the queries in it (TerminalEmulator::take_replies).
  std::string feed(std::string_view bytes);
  void resize_emulator(std::size_t columns, std::size_t rows);
  // Whether the program has bracketed paste on (TerminalEmulator::bracketed_paste).
  bool bracketed_paste() const;

  // Renders the last kCachedLines lines into the cached render, keeping only
  // the lines changed since the last refresh; they are drawn, and the text
  // made, when the render is first read.
  void refresh();
  // Whether the session's shell has the terminal's foreground, as last sampled; a shell session's
  // snapshots say the user is at its prompt while it does. Shown from the next refresh on.
  void note_leader_in_foreground(bool in_foreground) {
    leader_in_foreground_.store(in_foreground, std::memory_order_relaxed);
  }
  void mark_disconnected();

  // A window of lines; neither argument given means every line. Bounded by
  // kMaxWindowLines and kMaxWindowReplyBytes: a window with a start loses lines
  // at its end, a tail at its start.
  TerminalSnapshot render(std::optional<std::uint64_t> start_line,
                          std::optional<std::uint64_t> line_limit) const;
  TerminalSnapshot cached_snapshot() const;
  // The last `line_count` lines as render() gives them, cut from the cached
  // render when it holds them (drawing only those no reader drew yet, and no
  // wait on the emulator's lock), as of the last refresh; nothing when it
  // does not.
  std::optional<TerminalSnapshot> cached_tail(std::uint64_t line_count) const;
  // With `output`, the cached render's text.
  SessionInfo info() const;
  // Without `output`, for readers of the other fields: the text may have to
  // be drawn first.
  SessionInfo fields() const;
  // Returns the updated SessionInfo.
  SessionInfo rename(const std::string& title);

  // Changes after every change a snapshot could show: output, a resize, a
  // refresh of the cached render, a rename, a disconnect. Read it before the
  // views: each change is made first and counted after.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // The same for what a cached window shows: a refresh, a rename, a
  // disconnect. Output moves it only once refreshed, so while a session
  // streams, every asker between two refreshes shares one reply.
  std::uint64_t cached_generation() const { return cached_generation_.load(std::memory_order_acquire); }

  // `listener` is called after each change that moves cached_generation(),
  // on the changing thread with none of these views' locks held (a resize
  // calls it under the session's resize lock).
  ChangeBell::Listening listen_for_changes(ChangeBell::Listener listener) {
    return ChangeBell::listen(changes_, std::move(listener));
  }

  // Whether a window is cut from the cached render (the cached snapshot, or a
  // tail it holds) rather than drawn from the emulator.
  static bool is_cached_window(std::optional<std::uint64_t> start_line,
                               std::optional<std::uint64_t> line_count) {
    return !start_line && (!line_count || *line_count <= kCachedLines);
  }

 private:
  // The rendered lines as a view, with the session's fields as they are now.
  TerminalSnapshot served(RenderedTerminal rendered) const;
  RenderedTail cached_render() const;
  SessionInfo with_output(SessionInfo info) const;
  // After a change of the emulator alone, which cached windows show only once refreshed.
  void count_emulator_change();
  void count_change();

  mutable std::shared_mutex emulator_lock_;
  TerminalEmulator emulator_;
  // Refreshes may run on several threads at once (the reader, a resize).
  std::mutex tail_renderer_lock_;
  TailRenderer tail_renderer_;
  mutable std::shared_mutex cached_lock_;
  RenderedTail cached_;
  mutable std::shared_mutex info_lock_;
  SessionInfo info_;
  std::atomic<bool> leader_in_foreground_{false};
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<std::uint64_t> cached_generation_{0};
  std::shared_ptr<ChangeBell> changes_ = std::make_shared<ChangeBell>();
};

}  // namespace brovanthe
