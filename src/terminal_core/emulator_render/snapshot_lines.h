#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/terminal_views.h"

namespace brovanthe {

// A blank in the default colours: what an untouched cell renders as.
SnapshotCell default_blank_cell();

std::vector<SnapshotCell> blank_line_cells(std::size_t count);
std::vector<SnapshotLine> blank_snapshot_lines(std::size_t line_count, std::size_t column_count);

// A rendered line's text; the cell after a wide cell is left out.
std::string row_plain_text(const SnapshotLine& line);
// The same appended to `text`.
void append_row_plain_text(const SnapshotLine& line, std::string& text);

// The most a rendered line and its plain text can take in a reply written as
// JSON: every cell's members at their longest, every text byte escaped as \u00XX.
std::size_t reply_size_bound(const SnapshotLine& line, std::string_view plain_text);

}  // namespace brovanthe
