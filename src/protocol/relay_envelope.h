#pragma once

// Only the relay link includes this header: the payload is a generic JSON document by nature.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_error.h"

namespace brovanthe {

// One text frame on the relay service's WebSocket: the kind of frame ("relay", "registered", or
// whatever else the service sends), the sending and the addressed device, and the carried message.
struct RelayEnvelope {
  std::string type;
  std::optional<std::string> from;
  std::optional<std::string> to;
  // A whole JSON document of any kind; a JSON null in the frame reads as no payload.
  std::optional<nlohmann::json> payload;

  bool operator==(const RelayEnvelope&) const = default;

  // The frame's text: `type`, `from`, `to` and `payload` in this order, absent ones as null. The
  // payload keeps the key order of its own objects.
  std::string serialize() const;
  // The same text for a payload already written as JSON text (one value, put in as it stands).
  static std::string serialize_with_payload(std::string_view type, const std::optional<std::string>& from,
                                            const std::optional<std::string>& to,
                                            std::string_view payload_text);
  // Reads a frame's text as an object (unknown keys skipped) or as an array of the four values in
  // order, trailing ones optional. Nothing but whitespace may follow. Every error carries the
  // position suffix.
  static JsonResult<RelayEnvelope> deserialize(std::string_view text);
};

}  // namespace brovanthe
