/*
 * Scans strings, numbers and the three literals for JsonReader, moving pos_ over the text as it
 * goes. Each scan starts where peek() left the cursor, charges one value to the budget before it
 * consumes anything, and returns false at the first error. Reading and skipping share one scanner
 * for strings and one for numbers: given a null output pointer, they check the text and store
 * nothing. An error that is reported after a byte has been consumed is placed behind that byte, so
 * the order of ++pos_ and the fail call matters.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/utf8_text.h"
#include "json/json_reader.h"

namespace brovanthe {

namespace {

// Bytes a string may hold as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlainStringBytes = [] {
  std::array<bool, 256> table{};
  // Bytes from 0x80 up stay false, which sends them to utf8_length(); those below 0x20 stay false
  // so that scan_string() can refuse them.
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The length of the valid UTF-8 sequence starting a non-ASCII byte, or 0 when it is not valid.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  // Some lead bytes narrow the range of the second byte: after E0 it must be A0 to BF, so E0 80 80
  // is refused. Later bytes need only be 80 to BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  // Checked before a continuation byte is read, so a sequence cut off by the end of the text
  // counts as invalid and nothing past the view is touched.
  if (i + length > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

// Clears first because scan_string() only appends. After a failure `out` holds whatever was
// decoded up to that point.
bool JsonReader::read_string(std::string& out) {
  out.clear();
  return scan_string(&out);
}

bool JsonReader::scan_string(std::string* out) {
  if (!take_value()) return false;
  ++pos_;  // the opening quote
  for (;;) {
    const std::size_t start = pos_;
    while (!at_end() && kPlainStringBytes[byte()]) ++pos_;
    // A run of plain bytes is appended in one go; it may be empty, as between two escapes.
    if (out != nullptr) out->append(text_.data() + start, pos_ - start);
    if (at_end()) return fail_eof("EOF while parsing a string");
    const unsigned char c = byte();
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c == '\\') {
      ++pos_;
      if (!scan_escape(out)) return false;
      continue;
    }
    if (c < 0x20) {
      ++pos_;
      return fail_consumed("control character (\\u0000-\\u001F) found while parsing a string");
    }
    // Quote, backslash, control and plain bytes are dealt with above, so this byte is 0x80 or
    // more, as utf8_length() expects.
    const std::size_t length = utf8_length(text_, pos_);
    if (length == 0) {
      ++pos_;
      return fail_consumed("invalid unicode code point");
    }
    if (out != nullptr) out->append(text_.data() + pos_, length);
    pos_ += length;
  }
}

bool JsonReader::scan_escape(std::string* out) {
  if (at_end()) return fail_eof("EOF while parsing a string");
  const unsigned char c = byte();
  ++pos_;
  char decoded = 0;
  switch (c) {
    case '"':
      decoded = '"';
      break;
    case '\\':
      decoded = '\\';
      break;
    case '/':
      decoded = '/';
      break;
    case 'b':
      decoded = '\b';
      break;
    case 'f':
      decoded = '\f';
      break;
    case 'n':
      decoded = '\n';
      break;
    case 'r':
      decoded = '\r';
      break;
    case 't':
      decoded = '\t';
      break;
    case 'u': {
      unsigned code_point = 0;
      if (!scan_hex4(code_point)) return false;
      // DC00 to DFFF can only be the second half of a pair, so one standing first is refused.
      if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
        return fail_consumed("lone leading surrogate in hex escape");
      }
      if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        for (const char expected : {'\\', 'u'}) {
          if (at_end()) return fail_eof("EOF while parsing a string");
          const bool matches = byte() == static_cast<unsigned char>(expected);
          ++pos_;
          if (!matches) return fail_consumed("unexpected end of hex escape");
        }
        unsigned low = 0;
        if (!scan_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail_consumed("lone leading surrogate in hex escape");
        // Each half carries ten bits: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
      }
      if (out != nullptr) append_utf8(*out, code_point);
      return true;
    }
    default:
      return fail_consumed("invalid escape");
  }
  if (out != nullptr) *out += decoded;
  return true;
}

bool JsonReader::scan_hex4(unsigned& value) {
  // With fewer than four bytes left the error is end of text, whatever those bytes are. The cursor
  // is never past the end here, so the subtraction cannot wrap.
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return fail_eof("EOF while parsing a string");
  }
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = byte();
    ++pos_;
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return fail_consumed("invalid escape");
    }
    value = (value << 4) | digit;
  }
  return true;
}

bool JsonReader::read_number(JsonNumber& out) { return scan_number(&out); }

// Needs the cursor on a minus or a digit. The JSON grammar is walked first, gathering significand
// and magnitude on the way; from_chars sees only text already accepted, since by itself it would
// take forms JSON forbids, such as 01.
bool JsonReader::scan_number(JsonNumber* out) {
  if (!take_value()) return false;
  const std::size_t start = pos_;
  const bool negative = byte() == '-';
  if (negative) ++pos_;
  if (at_end()) return fail_consumed("invalid number");
  const unsigned char first = byte();
  ++pos_;
  std::uint64_t significand = 0;
  bool overflow = false;
  // Where the first significant digit stands relative to the decimal point; decides whether an
  // out-of-range double overflowed or underflowed.
  std::int64_t magnitude = 0;
  if (first == '0') {
    if (!at_end() && is_digit(byte())) return fail_syntax("invalid number");
  } else if (is_digit(first)) {
    significand = first - '0';
    magnitude = 1;
    while (!at_end() && is_digit(byte())) {
      const unsigned digit = byte() - '0';
      // Tested before multiplying: with 1844674407370955161 so far, a 5 still fits 64 bits and a 6
      // does not. After an overflow the significand stays put, digits are still counted, and the
      // number is read as a double.
      if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) significand = significand * 10 + digit;
      ++magnitude;
      ++pos_;
    }
  } else {
    return fail_consumed("invalid number");
  }
  bool floating = overflow;
  if (!at_end() && byte() == '.') {
    floating = true;
    ++pos_;
    if (at_end()) return fail_eof("EOF while parsing a value");
    if (!is_digit(byte())) return fail_syntax("invalid number");
    // Zeros after the point count down only until a significant digit is seen: 0.001 ends with
    // magnitude -2, while 1.001 keeps 1.
    bool leading = significand == 0 && !overflow;
    while (!at_end() && is_digit(byte())) {
      if (leading && byte() == '0') --magnitude;
      if (byte() != '0') leading = false;
      ++pos_;
    }
  }
  if (!at_end() && (byte() == 'e' || byte() == 'E')) {
    floating = true;
    ++pos_;
    bool negative_exponent = false;
    if (!at_end() && (byte() == '+' || byte() == '-')) {
      negative_exponent = byte() == '-';
      ++pos_;
    }
    if (at_end()) return fail_eof("EOF while parsing a value");
    if (!is_digit(byte())) {
      ++pos_;
      return fail_consumed("invalid number");
    }
    std::int64_t exponent = 0;
    while (!at_end() && is_digit(byte())) {
      // Capped so that a long run of exponent digits cannot overflow the integer.
      exponent = std::min<std::int64_t>(exponent * 10 + (byte() - '0'), 1'000'000'000);
      ++pos_;
    }
    magnitude += negative_exponent ? -exponent : exponent;
  }
  // A skipped number is checked for grammar only, so 1e999 passes here but is refused when `out`
  // is given.
  if (out == nullptr) return true;
  // Integers stay exact. The negative limit is 2^63, so -9223372036854775808 is still signed;
  // negating in unsigned arithmetic avoids overflow for it.
  if (!floating) {
    if (!negative) {
      *out = JsonNumber::from_unsigned(significand);
    } else if (significand != 0 && significand <= std::uint64_t{1} << 63) {
      *out = JsonNumber::from_signed(static_cast<std::int64_t>(0 - significand));
    } else {
      // -0 and negatives beyond 64 bits are taken as doubles.
      *out = JsonNumber::from_floating(-static_cast<double>(significand));
    }
    return true;
  }
  double value = 0.0;
  const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports both extremes alike and magnitude tells them apart: 1e400 has 401 and is
    // refused, 1e-400 has -399 and becomes a zero that keeps its sign.
    if (magnitude > 0) return fail_consumed("number out of range");
    value = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || !std::isfinite(value)) {
    return fail_consumed("number out of range");
  }
  *out = JsonNumber::from_floating(value);
  return true;
}

// Relies on peek() having seen the first letter, which picks the word; only the rest is compared.
// What follows the word is not looked at: after truex the cursor stands on x.
bool JsonReader::read_literal() {
  if (!take_value()) return false;
  std::string_view word;
  switch (byte()) {
    case 't':
      word = "true";
      break;
    case 'f':
      word = "false";
      break;
    default:
      word = "null";
      break;
  }
  ++pos_;
  for (const char expected : word.substr(1)) {
    if (at_end()) return fail_eof("EOF while parsing a value");
    const bool matches = byte() == static_cast<unsigned char>(expected);
    ++pos_;
    if (!matches) return fail_consumed("expected ident");
  }
  return true;
}

}  // namespace brovanthe
