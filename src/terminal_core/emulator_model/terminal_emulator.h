#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_core/emulator_model/terminal_grid.h"

namespace brovanthe {

// A session's terminal: the child's output goes in, a grid comes out. A VT
// parser drives a screen model with a main and an alternate screen, so
// full-screen programs leave the scrollback alone; lines scrolled off the
// screen are kept here, packed.
//
// Answers to the child's queries (status and cursor reports, device
// attributes, mode and setting reports, colour queries) are collected for the
// session to send back, as soon as the query is read, also inside a
// synchronized update (DEC mode 2026), which holds back only what the grid
// shows. Titles, the bell and clipboard requests are dropped. Not
// synchronised: the session guards it with a reader-writer lock; the const
// members may run on many threads at once.
class TerminalEmulator final : public TerminalGrid {
 public:
  static constexpr std::size_t kDefaultScrollbackLimit = 100'000;
  static constexpr std::size_t kDefaultSynchronizedUpdateLimit = 2 * 1024 * 1024;
  // Answers kept between two take_replies calls; later ones are dropped, so a
  // flood of queries costs bounded memory.
  static constexpr std::size_t kReplyLimit = 4096;

  // Sizes are clamped by clamp_terminal_size.
  TerminalEmulator(std::size_t columns, std::size_t rows,
                   std::size_t scrollback_limit = kDefaultScrollbackLimit,
                   std::size_t synchronized_update_limit = kDefaultSynchronizedUpdateLimit);
  ~TerminalEmulator() override;
  TerminalEmulator(TerminalEmulator&&) noexcept;
  TerminalEmulator& operator=(TerminalEmulator&&) noexcept;

  // Interprets the child's output. Escape sequences and UTF-8 characters split
  // between calls are completed by the next call.
  void feed(std::string_view bytes);
  // The answers to the queries fed since the last call, whole and in order.
  // Only answers that carry no text the child chose are kept
  // (is_sendable_terminal_reply).
  std::string take_replies();

  // Clamped like the constructor's size. Lines pushed off by a shorter screen
  // go to the scrollback; a taller screen takes the newest scrollback lines
  // back. Lines wrapped at the last column rewrap at the new width, in the
  // scrollback too (TerminalScreen::resize).
  void resize(std::size_t columns, std::size_t rows);

  // True while a synchronized update holds the grid's view back: reads show
  // the grid as it was when the update began, until it ends or
  // `synchronized_update_limit` more bytes have been fed.
  bool synchronized_update_pending() const;
  // Whether the program asked for pastes between marks (bracketed paste,
  // DEC mode 2004); reset turns it off.
  bool bracketed_paste() const;

  std::size_t columns() const override;
  std::size_t rows() const override;
  std::size_t scrollback_lines() const override;
  std::uint64_t lines_dropped() const override;
  void read_line(std::size_t line, std::vector<GridCell>& cells) const override;
  std::uint64_t line_generation(std::size_t line) const override;
  bool line_continues_above(std::size_t line) const override;
  StoredLine stored_line(std::size_t line) const override;
  GridCursor cursor() const override;
  const ColorOverrides& color_overrides() const override;
  bool alternate_screen() const override;
  // As the program set them now, also inside a synchronized update: they say
  // how the user's next key reaches it.
  InputModes input_modes() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brovanthe
