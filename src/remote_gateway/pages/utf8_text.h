#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace brovanthe::pages {

// Decodes the UTF-8 code point that starts at `pos` and moves `pos` past it. An ill-formed sequence
// (overlong, surrogate, beyond U+10FFFF, cut short) gives nullopt and moves `pos` past one byte.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

bool is_valid_utf8(std::string_view text);

// Unicode's White_Space property.
bool is_unicode_white_space(char32_t c);

// The text without Unicode white space at either end; bytes that are not well-formed UTF-8 stop the
// trimming like any other character.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace brovanthe::pages
