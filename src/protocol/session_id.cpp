#include "protocol/session_id.h"

#include <uuid/uuid.h>

#include <cstring>

namespace brovanthe {

SessionId SessionId::from_random_bytes(const std::array<std::uint8_t, 16>& random_bytes) {
  SessionId id{random_bytes};
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return id;
}

std::string SessionId::to_string() const {
  char text[37];
  uuid_unparse_lower(bytes.data(), text);
  return std::string(text, 36);
}

}  // namespace brovanthe

std::size_t std::hash<brovanthe::SessionId>::operator()(const brovanthe::SessionId& id) const noexcept {
  std::size_t high = 0;
  std::size_t low = 0;
  std::memcpy(&high, id.bytes.data(), sizeof high);
  std::memcpy(&low, id.bytes.data() + 8, sizeof low);
  return high ^ (low * 0x9e3779b97f4a7c15ULL);
}
