#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brovanthe::platform {

// A UUID's 16 bytes.
using Uuid = std::array<std::uint8_t, 16>;

// `random_bytes` stamped as a version 4 UUID (RFC 4122); the rest of their bits are kept.
Uuid version_four_uuid(Uuid random_bytes);

// The UUID's 36-character lower-case hyphenated form.
std::string uuid_text(const Uuid& uuid);

// A new version 4 UUID from the kernel's random source.
Uuid random_uuid();

// A new random id: a version 4 UUID's text. For the ids that are only ever text: the gateway's
// instance, a pairing, the relay's device, the account's machine.
std::string random_id();

}  // namespace brovanthe::platform
