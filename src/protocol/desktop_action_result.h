#pragma once

#include <optional>
#include <string>

#include "json/json_writer.h"
#include "protocol/session_id.h"

namespace brovanthe {

// The answer of the desktop actions (pick-dir, open-history, relay-login, the upgrade prompt, ...).
struct DesktopActionResult {
  // Whether the action did what was asked.
  bool ok = false;
  std::string message;
  // The session the action opened or affected.
  std::optional<SessionId> session_id;
  // The folder the action concerned.
  std::optional<std::string> path;

  bool operator==(const DesktopActionResult&) const = default;
  void serialize(JsonWriter& out) const;
};

}  // namespace brovanthe
