#pragma once

#include <string>
#include <string_view>

namespace brovanthe {

// Byte-wise helpers for protocol text: only ASCII letters and blanks count,
// whatever the locale, and every other byte (UTF-8 included) passes unchanged.

// The text without spaces and tabs at either end: HTTP's optional white space.
// Unlike trim_white_space, line breaks and Unicode spaces stay.
std::string_view trim_blanks(std::string_view text);

// The text with 'A' to 'Z' turned into 'a' to 'z'.
std::string ascii_lowercase(std::string_view text);

// Equal once both are ASCII lower-cased.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace brovanthe
