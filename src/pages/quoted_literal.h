#pragma once

#include <string>
#include <string_view>

namespace brovanthe::pages {

// The text as a double-quoted literal that reads back as the same text in a script: backslash and
// double quote escaped, \t \r \n \0 for those controls, \u{hex} for other characters that do not
// print. "<" is written as \u{3c} as well, so that a "</script>" inside the text cannot end the
// script element it is written into. Bytes that are not well-formed UTF-8 become U+FFFD.
std::string quoted_literal(std::string_view text);

}  // namespace brovanthe::pages
