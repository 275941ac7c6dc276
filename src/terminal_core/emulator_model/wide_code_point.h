#pragma once

#include <cstddef>
#include <string_view>

#include "base/utf8_text.h"

namespace brovanthe {

// Whether the snapshot treats `code_point` as taking two columns (East Asian
// wide ranges of the Basic Multilingual Plane only).
bool is_wide_code_point(char32_t code_point);

// Whether the first character of UTF-8 `text` is wide; false for empty text.
// Inline, as renderers ask it for every cell.
inline bool starts_with_wide_character(std::string_view text) {
  // Most text is ASCII, and no ASCII character is wide.
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return false;
  std::size_t position = 0;
  return is_wide_code_point(next_code_point(text, position));
}

}  // namespace brovanthe
