#pragma once

#include <string_view>

namespace brovanthe::agents {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The text without the Unicode White_Space characters at both ends. Bytes that
// are not valid UTF-8 are not white space and stop the trim.
std::string_view trim_white_space(std::string_view text);

}  // namespace brovanthe::agents
