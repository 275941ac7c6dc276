#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brovanthe {

// A session's id: a random (version 4) UUID, written on the wire in its
// 36-character lower-case hyphenated form. Made where a random source is at
// hand (random_session_id); this layer only stamps and reads ids.
struct SessionId {
  std::array<std::uint8_t, 16> bytes{};

  // The id of 16 random bytes, stamped as a version 4 UUID.
  static SessionId from_random_bytes(const std::array<std::uint8_t, 16>& random_bytes);
  // Reads the 32-digit, 36-character hyphenated, braced and "urn:uuid:" forms, digits in either
  // case. On failure the error's message is the detail, e.g. "invalid group count: expected 5,
  // found 1".
  static Result<SessionId> parse(std::string_view text);
  std::string to_string() const;

  friend auto operator<=>(const SessionId&, const SessionId&) = default;
};

}  // namespace brovanthe

template <>
struct std::hash<brovanthe::SessionId> {
  std::size_t operator()(const brovanthe::SessionId& id) const noexcept;
};
