#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/rgb.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// One cell of a line as older clients read it: a line written as `cells`
// holds one per column, a wide character followed by its right half. Tests
// and benchmarks make lines of them and read lines back as them; the gateway
// keeps and writes lines as runs.
struct SnapshotCell {
  std::string text;
  Rgb fg{};
  Rgb bg{};
  bool bold = false;
  bool italic = false;
  bool underlined = false;
  // The character takes two columns: the cell after it is its right half.
  bool wide = false;
  bool strikeout = false;

  bool operator==(const SnapshotCell&) const = default;
};

// The line as older clients read it, one cell per column: after each wide
// character but the line's last its right half.
std::vector<SnapshotCell> line_cells(const SnapshotLine& line);

// The line those cells make, its marks unset; the cell after a wide one is
// taken for its right half.
SnapshotLine line_of_cells(std::span<const SnapshotCell> cells);

}  // namespace brovanthe
