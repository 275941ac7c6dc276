/*
 * Gives session ids their text form, random creation and a hash over all sixteen bytes.
 */
#include "protocol/session_id.h"

#include <cstring>

#include "platform/random_id.h"

namespace brovanthe {

std::string SessionId::to_string() const { return platform::uuid_text(bytes); }

SessionId random_session_id() { return SessionId{platform::random_uuid()}; }

}  // namespace brovanthe

std::size_t std::hash<brovanthe::SessionId>::operator()(const brovanthe::SessionId& id) const noexcept {
  std::size_t high = 0;
  std::size_t low = 0;
  std::memcpy(&high, id.bytes.data(), sizeof high);
  std::memcpy(&low, id.bytes.data() + 8, sizeof low);
  // Without the multiplication, an id with two equal halves would hash to 0.
  return high ^ (low * 0x9e3779b97f4a7c15ULL);
}
