/*
 * Tests a code point against fixed ranges with both ends included; U+303F is cut out of its range,
 * and everything above U+FFE6 counts as narrow.
 */
#include "terminal_core/emulator_model/wide_code_point.h"

namespace brovanthe {

bool is_wide_code_point(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2329 && c <= 0x232A) ||
         (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE19) || (c >= 0xFE30 && c <= 0xFE6F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

}  // namespace brovanthe
