/*
 * Walks the text one code point at a time and writes for each either the character itself or an
 * escape. is_printable decides for whatever has no case of its own, so a change to its ranges
 * alters how the literal is spelled but not what it reads back as.
 */
#include "pages/quoted_literal.h"

#include <charconv>
#include <cstdint>

#include "base/utf8_text.h"

namespace brovanthe::pages {

namespace {

// Controls, format characters, separators other than the space, private use and noncharacters.
bool is_printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c == 0xA0 || c == 0xAD || c == 0x1680 || c == 0x180E || c == 0x061C || c == 0x06DD || c == 0x070F)
    return false;
  if ((c >= 0x0600 && c <= 0x0605) || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F))
    return false;
  if ((c >= 0x205F && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0x3000 || c == 0xFEFF)
    return false;
  if ((c >= 0xE000 && c <= 0xF8FF) || (c >= 0xFFF9 && c <= 0xFFFB) || c >= 0xF0000) return false;
  // The mask matches the last two code points of every plane: 0xFFFE and 0x1FFFF both give 0xFFFE.
  if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF)) return false;
  return true;
}

}  // namespace

std::string quoted_literal(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_code_point(text, pos);
    // next_code_point has moved pos past c, so this looks at the character after it.
    const bool digit_follows = pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      // "\0" before a digit would read as an octal escape, which strict scripts refuse.
      case 0:
        out += digit_follows ? "\\u{0}" : "\\0";
        break;
      case '<':
        out += "\\u{3c}";
        break;
      default:
        if (is_printable(c)) {
          append_utf8(out, c);
        } else {
          // A 32-bit value has at most eight hex digits, and to_chars adds no terminator, so end
          // marks where the digits stop.
          char hex[8];
          const auto end = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16).ptr;
          out.append("\\u{").append(hex, end).append("}");
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace brovanthe::pages
