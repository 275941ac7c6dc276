/*
 * Builds JSON text by appending to the caller's string, with one flag as its only state between
 * calls. A value first asks separate() for a comma, writes itself and sets the flag; an opening
 * bracket or a key clears it, so what follows gets no comma. Nesting is not tracked or checked:
 * begin and end calls must pair up, and inside an object each value needs a key before it.
 */
#include "shared/protocol/json/compact_json_writer.h"

#include <array>
#include <charconv>
#include <cmath>

namespace brovanthe {

namespace {

constexpr std::array<bool, 256> kEscapedBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kEscapedBytes[c]) continue;
    // Copies the plain run up to this byte in one append; for a"b the runs are a and b, with the
    // escape between them.
    out.append(text.data() + run_start, i - run_start);
    append_escape(out, c);
    run_start = i + 1;
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

void CompactJsonWriter::separate() {
  if (after_value_) out_ += ',';
}

void CompactJsonWriter::begin_object() {
  separate();
  out_ += '{';
  after_value_ = false;
}

void CompactJsonWriter::end_object() {
  out_ += '}';
  after_value_ = true;
}

void CompactJsonWriter::begin_array() {
  separate();
  out_ += '[';
  after_value_ = false;
}

void CompactJsonWriter::end_array() {
  out_ += ']';
  after_value_ = true;
}

void CompactJsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_ += ':';
  after_value_ = false;
}

void CompactJsonWriter::string(std::string_view text) {
  separate();
  append_json_string(out_, text);
  after_value_ = true;
}

void CompactJsonWriter::unsigned_integer(std::uint64_t value) {
  separate();
  // Twenty characters hold the largest value, 18446744073709551615; to_chars adds no terminator,
  // so result.ptr marks the end.
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, result.ptr);
  after_value_ = true;
}

void CompactJsonWriter::signed_integer(std::int64_t value) {
  separate();
  // The longest case, -9223372036854775808, takes 20 characters with its sign.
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
    // to_chars gives the shortest text that reads back as the same double: 2.0 comes out as 2 and
    // gets .0 appended, while 1e+100 already has its e.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    out_ += text;
    // Keep a whole value recognisable as a floating-point number when read back.
    if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }
  after_value_ = true;
}

void CompactJsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  after_value_ = true;
}

void CompactJsonWriter::null() {
  separate();
  out_ += "null";
  after_value_ = true;
}

}  // namespace brovanthe
