#include "platform/random_id.h"

#include <uuid/uuid.h>

#include "platform/random_bytes.h"

namespace brovanthe::platform {

Uuid version_four_uuid(Uuid random_bytes) {
  random_bytes[6] = static_cast<std::uint8_t>((random_bytes[6] & 0x0F) | 0x40);  // version 4
  random_bytes[8] = static_cast<std::uint8_t>((random_bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return random_bytes;
}

std::string uuid_text(const Uuid& uuid) {
  char text[37];
  uuid_unparse_lower(uuid.data(), text);
  return std::string(text, 36);
}

Uuid random_uuid() {
  Uuid bytes{};
  // One system call; libuuid makes six per id, which showed in the cost of
  // every /api/health answer. It stays the fallback for a generator not yet ready.
  if (!fill_random_bytes(bytes.data(), bytes.size())) uuid_generate_random(bytes.data());
  return version_four_uuid(bytes);
}

std::string random_id() { return uuid_text(random_uuid()); }

}  // namespace brovanthe::platform
