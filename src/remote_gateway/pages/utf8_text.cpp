/*
 * Decodes UTF-8 strictly and builds validation and white-space trimming on that one decoder. The
 * decoder moves its position on even over a bad byte, so a loop over it ends. Trimming from the
 * back looks for a possible start and decodes forward from there, so both ends accept the same
 * sequences. The trimmed result is a view into the caller's text, which must outlive it.
 */
#include "remote_gateway/pages/utf8_text.h"

namespace brovanthe::pages {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Moves `end` back to the start of the code point that ends just before it, when that is a
// well-formed sequence; otherwise leaves it.
std::optional<char32_t> previous_code_point(std::string_view text, std::size_t& end) {
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if (!is_continuation(static_cast<unsigned char>(text[start]))) break;
  }
  std::size_t pos = start;
  std::optional<char32_t> c = next_code_point(text, pos);
  // The sequence must end exactly at `end`: for 'A' followed by a stray 0x80, decoding from 'A'
  // stops one byte short, so nothing is given.
  if (!c || pos != end) return std::nullopt;
  end = start;
  return c;
}

}  // namespace

// `pos` must lie inside the text, because the lead byte is read unchecked.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  if (text.size() - pos < length) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(byte)) {
      ++pos;
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (byte & 0x3F);
  }
  // `smallest` catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach.
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return c;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!next_code_point(text, pos)) return false;
  }
  return true;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    std::optional<char32_t> c = next_code_point(text, next);
    if (!c || !is_unicode_white_space(*c)) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end;
    std::optional<char32_t> c = previous_code_point(text, start);
    if (!c || !is_unicode_white_space(*c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace brovanthe::pages
