#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brovanthe::bench {

// Terminal output as programs write it (lines end in "\n"), deterministic for
// a given size so runs compare.

// A coloured `ls -lR`: folder headers, permissions, owners, sizes, dates and
// names in the colours of dircolors, now and then a non-ASCII name.
std::string ls_listing_output(std::size_t bytes);

// A plain `ls -l`, as when its output is not a terminal's: no colours.
std::string plain_listing_output(std::size_t bytes);

// A full-screen program on the alternate screen redrawing its whole window
// again and again: absolute cursor moves, SGR runs, box drawing, a reversed
// status bar, erased line ends. Leaves the alternate screen at the end.
std::string tui_redraw_output(std::size_t bytes, std::size_t columns, std::size_t rows);

// Chinese prose with emoji, as an agent writes it: lines of 4 to 150
// characters, most of them wide, some wrapping at 120 columns, between them
// ASCII words, full-width punctuation and a coloured emoji now and then.
std::string chinese_emoji_output(std::size_t bytes);

// `line_count` lines of exactly `columns` characters in changing colours.
std::string coloured_text_lines(std::size_t line_count, std::size_t columns);

// What a pty with the usual output flags hands the reader: every "\n" becomes "\r\n".
std::string as_pty_delivers(std::string_view output);

}  // namespace brovanthe::bench
