#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brovanthe {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point that starts at `position` and moves past it. An
// ill-formed sequence (overlong, surrogate, beyond U+10FFFF, cut short) gives
// none and moves past one byte.
std::optional<char32_t> decode_code_point(std::string_view text, std::size_t& position);
// The same, with U+FFFD for an ill-formed sequence.
char32_t next_code_point(std::string_view text, std::size_t& position);

// Writes `code_point` as UTF-8 (1 to 4 bytes) and returns the length;
// surrogates and values beyond U+10FFFF become U+FFFD.
std::size_t encode_utf8(char32_t code_point, char* out);
void append_utf8(std::string& out, char32_t code_point);

// The code points of valid UTF-8 text: its bytes that start one.
std::size_t code_point_count(std::string_view text);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// Unicode's White_Space property.
bool is_unicode_white_space(char32_t c);
// The text without white space at both ends. Bytes that are not valid UTF-8
// are not white space and stop the trim.
std::string_view trim_white_space(std::string_view text);

}  // namespace brovanthe
