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
// 36-character lower-case hyphenated form.
struct SessionId {
  std::array<std::uint8_t, 16> bytes{};

  // Reads the 32-digit, 36-character hyphenated, braced and "urn:uuid:" forms, digits in either
  // case. On failure the error's message is the detail, e.g. "invalid group count: expected 5,
  // found 1".
  static Result<SessionId> parse(std::string_view text);
  std::string to_string() const;

  friend auto operator<=>(const SessionId&, const SessionId&) = default;
};

// A new session id from the kernel's random source.
SessionId random_session_id();

}  // namespace brovanthe

template <>
struct std::hash<brovanthe::SessionId> {
  std::size_t operator()(const brovanthe::SessionId& id) const noexcept;
};
