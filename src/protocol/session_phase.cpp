/*
 * Maps each session phase to its fixed name and writes that name as a JSON string.
 */
#include "protocol/session_phase.h"

namespace brovanthe {

std::string_view session_phase_name(SessionPhase phase) {
  switch (phase) {
    case SessionPhase::disconnected:
      return "disconnected";
    case SessionPhase::bootstrapping:
      return "bootstrapping";
    case SessionPhase::active:
      return "active";
    case SessionPhase::ready:
      return "ready";
    case SessionPhase::stall:
      return "stall";
    case SessionPhase::permission:
      return "permission";
    case SessionPhase::rate_limited:
      return "rate_limited";
    case SessionPhase::attention:
      return "attention";
    // Leaves the switch to share the final return with values outside the enumerators. Without a
    // default label, compilers can warn about a phase that has no case.
    case SessionPhase::unknown:
      break;
  }
  return "unknown";
}

void write_json(JsonWriter& out, SessionPhase phase) { out.string(session_phase_name(phase)); }

}  // namespace brovanthe
