#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/json_writer.h"

namespace brovanthe {

// The answer to POST /api/pair.
struct PairingResult {
  bool accepted = false;
  // The admitted controller's device id, empty when refused: a plain text, not a terminal session id.
  std::string session_id;
  // Why the client was refused; none when accepted.
  std::optional<std::string> reason;

  bool operator==(const PairingResult&) const = default;
  void serialize(JsonWriter& out) const;
};

// A pairing offer: the control page's link with a device id and a token in its query.
struct PairingInfo {
  std::string pairing_url;
  std::string token;
  std::string qr_payload;

  bool operator==(const PairingInfo&) const = default;
  void serialize(JsonWriter& out) const;
};

// The answer to GET /api/health.
struct GatewayInfo {
  std::string listen;
  std::optional<std::string> public_url;
  PairingInfo pairing;
  bool remote_enabled = false;
  std::uint64_t active_controllers = 0;
  // Made at each start of the gateway: tells it from another process on the same address.
  std::string instance_id;

  bool operator==(const GatewayInfo&) const = default;
  void serialize(JsonWriter& out) const;
};

}  // namespace brovanthe
