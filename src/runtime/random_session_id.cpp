#include "runtime/random_session_id.h"

#include <uuid/uuid.h>

#include <array>
#include <cstdint>

#include "platform/random_bytes.h"

namespace brovanthe {

SessionId random_session_id() {
  std::array<std::uint8_t, 16> bytes{};
  // One system call; libuuid makes six per id, which showed in the cost of
  // every /api/health answer. It stays the fallback for a generator not yet ready.
  if (!platform::fill_random_bytes(bytes.data(), bytes.size())) uuid_generate_random(bytes.data());
  return SessionId::from_random_bytes(bytes);
}

}  // namespace brovanthe
