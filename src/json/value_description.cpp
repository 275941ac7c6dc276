/*
 * Turns JSON values into the short phrases that messages about a wrong type quote. describe_value
 * looks at the nlohmann type and hands scalars to the function for their kind, while containers
 * get a fixed word without their content. Numbers pass through JsonNumber, so a caller without an
 * nlohmann value can reach the same wording. Strings are decoded as UTF-8 to escape control
 * characters, and floats are laid out without an exponent.
 */
#include "json/value_description.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

namespace brovanthe {

std::string describe_boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string describe_number(const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      return fmt::format("integer `{}`", number.unsigned_value);
    case JsonNumber::Kind::signed_integer:
      return fmt::format("integer `{}`", number.signed_value);
    case JsonNumber::Kind::floating:
      return fmt::format("floating point `{}`", format_float_plain(number.floating_value));
  }
  return {};
}

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not valid UTF-8.
std::size_t utf8_sequence(std::string_view text, std::size_t i, char32_t& code_point) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
  // is refused instead of read past it.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (byte(i + k) & 0x3F);
  }
  // C0 and C1 were refused as leads, so only the longer forms can still be overlong: E0 80 80
  // would give 0. ED A0 80 gives 0xD800, a surrogate, and F4 90 80 80 gives 0x110000, past the
  // last code point.
  const bool overlong = (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (overlong || surrogate || code_point > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  for (std::size_t i = 0; i < text.size();) {
    char32_t code_point = 0;
    std::size_t length = utf8_sequence(text, i, code_point);
    if (length == 0) {
      // Only strings we decoded ourselves arrive here, so this is defensive: show the raw byte.
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
      // Skips one byte only, so that decoding resumes at the next: FF 41 becomes \xff followed by
      // A.
      ++i;
      continue;
    }
    switch (code_point) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        // Control characters (C0, DEL and C1) are shown by code point, like \u{1b}.
        if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code_point));
        } else {
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  out += '"';
  return out;
}

std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return std::string(kNullDescription);
    case nlohmann::json::value_t::boolean:
      return describe_boolean(value.get<bool>());
    case nlohmann::json::value_t::number_unsigned:
      return describe_number(JsonNumber::from_unsigned(value.get<std::uint64_t>()));
    case nlohmann::json::value_t::number_integer:
      return describe_number(JsonNumber::from_signed(value.get<std::int64_t>()));
    case nlohmann::json::value_t::number_float:
      return describe_number(JsonNumber::from_floating(value.get<double>()));
    case nlohmann::json::value_t::string:
      return describe_string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return std::string(kSequenceDescription);
    case nlohmann::json::value_t::object:
      return std::string(kMapDescription);
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      break;
  }
  // Binary and discarded values have no wording of their own and share that of null.
  return std::string(kNullDescription);
}

std::string format_float_plain(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
  // the conversion fits and ec is left unchecked.
  char buffer[64];
  // Shortest round-trip digits, then laid out without an exponent.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  // The copy supplies the terminating zero that atoi needs and to_chars does not write; atoi takes
  // the sign in +01 or -07.
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // The value is 0.DIGITS * 10^(exponent + 1).
  const int point = exponent + 1;
  // For 1e-7 the digits are 1 and point is -6, so six zeros go in before the digit.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 80.0 arrives as 8e+01: digits 8, point 2, one zero appended, then ".0". Zero itself has
    // digits 0 and point 1 and gives 0.0.
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    // 123.45 has digits 12345 and point 3, which splits them into 123 and 45.
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace brovanthe
