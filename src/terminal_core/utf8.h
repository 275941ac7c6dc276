#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brovanthe {

// Appends `code_point` as UTF-8; surrogates and values beyond U+10FFFF become
// U+FFFD so that every text we hand out is valid UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// The same encoding written to `out`, which has room for 4 bytes; returns the
// number of bytes written.
std::size_t encode_utf8(char32_t code_point, char* out);

// Decodes the code point starting at `text[position]` and moves `position` past
// it. Malformed input yields U+FFFD and advances by one byte.
char32_t next_code_point(std::string_view text, std::size_t& position);

}  // namespace brovanthe
