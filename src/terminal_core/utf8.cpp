/*
 * Converts between code points and UTF-8 bytes. The encoder swaps values that UTF-8 cannot carry
 * for U+FFFD, and the decoder answers a broken sequence with the same character and moves on one
 * byte, so a loop over damaged text still advances.
 */
#include "terminal_core/utf8.h"

namespace brovanthe {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t encode_utf8(char32_t code_point, char* out) {
  // Replaced before the length is chosen, so a surrogate such as U+D800 comes out as the three
  // bytes EF BF BD.
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = kReplacement;
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    // The lead byte takes the top bits and each later byte six more: U+20AC becomes E2 82 AC.
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code_point >> 18));
  out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

void append_utf8(std::string& out, char32_t code_point) {
  char encoded[4];
  out.append(encoded, encode_utf8(code_point, encoded));
}

char32_t next_code_point(std::string_view text, std::size_t& position) {
  // Read without a bounds check: `position` must be less than the text's size.
  const auto lead = static_cast<unsigned char>(text[position]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    ++position;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    ++position;
    return kReplacement;
  }
  // A sequence cut off by the end of the text: E2 82 alone gives two replacements, one for each
  // byte.
  if (position + length > text.size()) {
    ++position;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[position + i]);
    if (!is_continuation(byte)) {
      // Moves past the lead byte only, so the byte that broke the sequence is decoded afresh: E2
      // 41 42 gives U+FFFD, A, B.
      ++position;
      return kReplacement;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  position += length;
  return value;
}

}  // namespace brovanthe
