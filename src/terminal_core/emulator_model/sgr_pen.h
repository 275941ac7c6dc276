#pragma once

#include <string>

#include "terminal_core/emulator_model/grid_cell.h"
#include "terminal_core/emulator_model/vt_parser.h"

namespace brovanthe {

// The colours and attributes that printed characters take.
struct Pen {
  GridColor fg = GridColor::named(named_color::kForeground);
  GridColor bg = GridColor::named(named_color::kBackground);
  CellAttributes attributes;

  bool operator==(const Pen&) const = default;
};

// Applies SGR parameters: attributes (blink is read and dropped), the five
// underline styles (4:0 … 4:5), 16, 256 and direct colours in their colon and
// semicolon forms. Unknown parameters are skipped.
void apply_sgr(const ControlParams& params, Pen& pen);

// The SGR parameters that make `pen` from a reset one ("0" for a reset pen).
std::string sgr_report(const Pen& pen);

}  // namespace brovanthe
