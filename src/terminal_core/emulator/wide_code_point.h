#pragma once

#include <string_view>

namespace brovanthe {

// Whether the snapshot treats `code_point` as taking two columns (East Asian
// wide ranges of the Basic Multilingual Plane only).
bool is_wide_code_point(char32_t code_point);

// Whether the first character of UTF-8 `text` is wide; false for empty text.
bool starts_with_wide_character(std::string_view text);

}  // namespace brovanthe
