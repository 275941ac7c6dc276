/*
 * Decodes, encodes, checks and trims UTF-8 on top of one strict decoder, decode_code_point.
 * Validation, repair and trimming walk the text by passing it a position that it moves forward by
 * at least one byte, which is what ends their loops. Going backwards, previous_code_point finds a
 * likely start and lets the same decoder confirm it.
 */
#include "base/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brovanthe {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Moves `end` back to the start of the code point that ends just before it,
// when that is a well-formed sequence; otherwise leaves it.
std::optional<char32_t> previous_code_point(std::string_view text, std::size_t& end) {
  std::size_t start = end;
  // A sequence has at most four bytes, so the search steps back no further than that and stops at
  // the first byte that is not a continuation.
  while (start > 0 && end - start < 4) {
    --start;
    if (!is_continuation(static_cast<unsigned char>(text[start]))) break;
  }
  std::size_t position = start;
  std::optional<char32_t> c = decode_code_point(text, position);
  // The decoded sequence must end exactly at the old end. For "a" followed by a stray 0x80, the
  // search stops at "a", which decodes to one byte and not two, so the result is none.
  if (!c || position != end) return std::nullopt;
  end = start;
  return c;
}

}  // namespace

// The caller must make sure that position is below text.size(), as the lead byte is read
// unchecked.
std::optional<char32_t> decode_code_point(std::string_view text, std::size_t& position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  std::size_t length = 0;
  char32_t c = 0;
  // The least value that needs this many bytes; anything lower is an overlong form. The bytes C0
  // 80 decode to 0, below 0x80, and are refused.
  char32_t smallest = 0;
  if (lead < 0x80) {
    ++position;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    ++position;
    return std::nullopt;
  }
  if (text.size() - position < length) {
    ++position;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[position + i]);
    if (!is_continuation(byte)) {
      ++position;
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (byte & 0x3F);
  }
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++position;
    return std::nullopt;
  }
  position += length;
  return c;
}

char32_t next_code_point(std::string_view text, std::size_t& position) {
  return decode_code_point(text, position).value_or(kReplacementCharacter);
}

// The buffer must have room for four bytes; no terminator is written.
std::size_t encode_utf8(char32_t code_point, char* out) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
    code_point = kReplacementCharacter;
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

std::size_t code_point_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return !is_continuation(static_cast<unsigned char>(byte));
  }));
}

bool is_valid_utf8(std::string_view text) {
  // The top bit of each of eight bytes. ASCII leaves them all clear, and as the mask is the same
  // in each byte, the machine's byte order does not matter.
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  for (std::size_t position = 0; position < text.size();) {
    // Mostly ASCII in practice: skip it eight bytes at a time.
    if (std::uint64_t word; position + sizeof word <= text.size()) {
      // Copied rather than read through a cast pointer, because position need not be aligned for a
      // 64-bit word.
      std::memcpy(&word, text.data() + position, sizeof word);
      if ((word & kHighBits) == 0) {
        position += sizeof word;
        continue;
      }
    }
    if (!decode_code_point(text, position)) return false;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string valid;
  valid.reserve(text.size());
  // Each refused byte gives its own U+FFFD, so a cut-off E2 82 becomes two of them. The result can
  // therefore outgrow the reserved size, as one byte turns into three.
  for (std::size_t position = 0; position < text.size();) append_utf8(valid, next_code_point(text, position));
  return valid;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    std::optional<char32_t> c = decode_code_point(text, next);
    if (!c || !is_unicode_white_space(*c)) break;
    begin = next;
  }
  std::size_t end = text.size();
  // Stopping at begin matters for text that is all white space: begin has already reached the end,
  // and the result is an empty view.
  while (end > begin) {
    std::size_t start = end;
    std::optional<char32_t> c = previous_code_point(text, start);
    if (!c || !is_unicode_white_space(*c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace brovanthe
