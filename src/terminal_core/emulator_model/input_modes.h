#pragma once

namespace brovanthe {

// What the program asked of the keys and the mouse: how a page encodes what
// the user presses and clicks.
struct InputModes {
  // The cursor keys, Home and End as SS3 sequences (DEC mode 1).
  bool application_cursor_keys = false;
  // The keypad's own sequences (DECKPAM, ESC =).
  bool application_keypad = false;
  // Which mouse reports the program asked for: 1000 (presses and releases),
  // 1002 (drags too) or 1003 (every move); 0 when none.
  int mouse_reports = 0;
  // Reports in the SGR form (mode 1006) rather than the older byte form.
  bool mouse_sgr = false;

  bool operator==(const InputModes&) const = default;
};

}  // namespace brovanthe
