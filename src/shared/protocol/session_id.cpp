/*
 * Makes random session ids, prints them as lowercase UUID text and hashes them for unordered
 * containers.
 */
#include "shared/protocol/session_id.h"

#include <uuid/uuid.h>

#include <cstring>

namespace brovanthe {

SessionId SessionId::random() {
  SessionId id;
  uuid_generate_random(id.bytes.data());
  return id;
}

std::string SessionId::to_string() const {
  // 36 characters and the terminating zero.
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
  // The multiplication keeps two equal halves from cancelling out in the xor.
  return high ^ (low * 0x9e3779b97f4a7c15ULL);
}
