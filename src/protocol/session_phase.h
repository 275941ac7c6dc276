#pragma once

#include <string_view>

#include "json/json_writer.h"

namespace brovanthe {

// What an agent session is doing, as the desktop page shows it.
enum class SessionPhase {
  disconnected,
  bootstrapping,
  active,
  ready,
  stall,
  permission,
  rate_limited,
  attention,
  unknown
};

// "disconnected" ... "unknown".
std::string_view session_phase_name(SessionPhase phase);

// The name string.
void write_json(JsonWriter& out, SessionPhase phase);

}  // namespace brovanthe
