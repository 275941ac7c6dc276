#pragma once

namespace brovanthe {

// The columns a printed code point takes on the grid: 0 for combining marks
// and other zero-width characters (they join the character before them), 2
// for East Asian wide and emoji presentation characters, 1 otherwise.
// Control characters never reach this.
int code_point_width(char32_t code_point);

}  // namespace brovanthe
