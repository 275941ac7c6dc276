/*
 * Parses the text forms of a session id. The length alone picks the one form a text can have, and
 * decode then accepts or rejects it without saying why. Only after a rejection does failure_detail
 * go over the text again to find the reason, so its checks have to agree with what decode accepts.
 */
#include <fmt/format.h>

#include <array>

#include "protocol/session_id.h"

namespace brovanthe {

namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";

// Returns -1 for a character that is no hexadecimal digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 32 hexadecimal digits, with hyphens allowed only where `hyphenated` puts them.
bool decode(std::string_view text, bool hyphenated, SessionId& id) {
  std::size_t digit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (text[i] != '-') return false;
      continue;
    }
    const int value = hex_value(text[i]);
    // The digit limit keeps digit / 2 below 16, within the id's bytes.
    if (value < 0 || digit >= 32) return false;
    if (digit % 2 == 0) {
      // The first digit of a pair sets the whole byte and the second fills its low half: "a7"
      // gives 0xa0, then 0xa7.
      id.bytes[digit / 2] = static_cast<std::uint8_t>(value << 4);
    } else {
      id.bytes[digit / 2] |= static_cast<std::uint8_t>(value);
    }
    ++digit;
  }
  return digit == 32;
}

// Why a text is no id: the first finding of the character, length, group-count and group-length checks.
std::string failure_detail(std::string_view text) {
  std::string_view inner = text;
  std::size_t offset = 0;
  bool wrapped = true;
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    inner = text.substr(1, text.size() - 2);
    offset = 1;
  } else if (text.starts_with(kUrnPrefix)) {
    inner = text.substr(kUrnPrefix.size());
    // Added to reported positions, which count from 1 in the whole text, not in the part without
    // its wrapping.
    offset = kUrnPrefix.size();
  } else {
    wrapped = false;
  }
  std::size_t hyphens = 0;
  std::array<std::size_t, 4> hyphen_at{};
  for (std::size_t i = 0; i < inner.size();) {
    const auto c = static_cast<unsigned char>(inner[i]);
    if (c >= 0x80) {
      // Name the whole (UTF-8) character, at the position of its first byte.
      std::size_t length = 1;
      while (i + length < inner.size() && (static_cast<unsigned char>(inner[i + length]) & 0xC0) == 0x80)
        ++length;
      return fmt::format("invalid character: found `{}` at {}", inner.substr(i, length), i + offset + 1);
    }
    if (c == '-') {
      // Only the first four positions are kept, while the count goes on, so that a text with too
      // many hyphens reports its true number of groups.
      if (hyphens < hyphen_at.size()) hyphen_at[hyphens] = i;
      ++hyphens;
    } else if (hex_value(static_cast<char>(c)) < 0) {
      return fmt::format("invalid character: found `{}` at {}", static_cast<char>(c), i + offset + 1);
    }
    ++i;
  }
  // A wrapped text without hyphens goes on to the next check instead and reports one group.
  if (hyphens == 0 && !wrapped) {
    return fmt::format("invalid length: expected length 32 for simple format, found {}", text.size());
  }
  if (hyphens != 4) return fmt::format("invalid group count: expected 5, found {}", hyphens + 1);
  static constexpr std::array<std::size_t, 5> kGroupStarts = {0, 9, 14, 19, 24};
  static constexpr std::array<std::size_t, 5> kGroupLengths = {8, 4, 4, 4, 12};
  // Going from the left, each earlier hyphen is known to be in place, so the subtraction can't go
  // below zero. A first hyphen at 7 reports group 0 as expected 8, found 7.
  for (std::size_t group = 0; group < 4; ++group) {
    if (hyphen_at[group] != kGroupStarts[group + 1] - 1) {
      return fmt::format("invalid group length in group {}: expected {}, found {}", group,
                         kGroupLengths[group], hyphen_at[group] - kGroupStarts[group]);
    }
  }
  // All four hyphens are in place here, so the text reaches at least to index 24; a last group of
  // 12 would have decoded.
  return fmt::format("invalid group length in group 4: expected 12, found {}",
                     inner.size() - kGroupStarts[4]);
}

}  // namespace

Result<SessionId> SessionId::parse(std::string_view text) {
  SessionId id;
  bool decoded = false;
  // The hyphenated form takes 36 characters, braces make it 38 and the nine-character prefix 45. A
  // failed decode may leave `id` partly filled, but it is returned only on success.
  switch (text.size()) {
    case 32:
      decoded = decode(text, false, id);
      break;
    case 36:
      decoded = decode(text, true, id);
      break;
    case 38:
      decoded = text.front() == '{' && text.back() == '}' && decode(text.substr(1, 36), true, id);
      break;
    case 45:
      decoded = text.starts_with(kUrnPrefix) && decode(text.substr(kUrnPrefix.size()), true, id);
      break;
    default:
      break;
  }
  if (decoded) return id;
  return Error(failure_detail(text));
}

}  // namespace brovanthe
