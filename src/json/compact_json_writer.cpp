#include "json/compact_json_writer.h"

#include <array>
#include <charconv>
#include <cmath>

namespace brovanthe {

namespace {

// What each byte becomes inside a JSON string; an empty entry means the byte itself.
struct Escape {
  char text[7] = {};
  std::uint8_t length = 0;
};

constexpr std::array<Escape, 256> kEscapes = [] {
  std::array<Escape, 256> table{};
  constexpr char kHex[] = "0123456789abcdef";
  for (int c = 0; c < 0x20; ++c) {
    table[c] = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}, 6};
  }
  table['\b'] = {{'\\', 'b'}, 2};
  table['\t'] = {{'\\', 't'}, 2};
  table['\n'] = {{'\\', 'n'}, 2};
  table['\f'] = {{'\\', 'f'}, 2};
  table['\r'] = {{'\\', 'r'}, 2};
  table['"'] = {{'\\', '"'}, 2};
  table['\\'] = {{'\\', '\\'}, 2};
  return table;
}();

// The digits of 0 to 255 ready to copy: colour components are most of a terminal view's numbers.
struct SmallNumber {
  char digits[3] = {};
  std::uint8_t length = 0;
};

constexpr std::array<SmallNumber, 256> kSmallNumbers = [] {
  std::array<SmallNumber, 256> table{};
  for (int n = 0; n < 256; ++n) {
    SmallNumber& entry = table[n];
    if (n >= 100) entry.digits[entry.length++] = static_cast<char>('0' + n / 100);
    if (n >= 10) entry.digits[entry.length++] = static_cast<char>('0' + n / 10 % 10);
    entry.digits[entry.length++] = static_cast<char>('0' + n % 10);
  }
  return table;
}();

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Runs that need no escaping are copied whole.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Escape& escape = kEscapes[static_cast<unsigned char>(text[i])];
    if (escape.length == 0) continue;
    out.append(text.data() + run_start, i - run_start);
    out.append(escape.text, escape.length);
    run_start = i + 1;
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

void append_json_unsigned(std::string& out, std::uint64_t value) {
  if (value < kSmallNumbers.size()) {
    const SmallNumber& number = kSmallNumbers[value];
    out.append(number.digits, number.length);
    return;
  }
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void CompactJsonWriter::signed_integer(std::int64_t value) {
  separate();
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, result.ptr);
  after_value_ = true;
}

void CompactJsonWriter::floating(double value) {
  separate();
  if (!std::isfinite(value)) {
    // JSON has no form for these.
    out_ += "null";
  } else {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    out_ += text;
    // Keep a whole value recognisable as a floating-point number when read back.
    if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }
  after_value_ = true;
}

}  // namespace brovanthe
