#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "protocol/terminal_target.h"

namespace brovanthe::agents {

// One conversation found in an agent tool's store.
struct AgentSessionEntry {
  TerminalTarget target = TerminalTarget::Codex;
  std::string id;   // trimmed, never empty
  std::string cwd;  // the working folder the tool recorded, trimmed, never empty
  // The conversation's last change; the Unix epoch when unknown.
  std::chrono::system_clock::time_point mtime{};

  bool operator==(const AgentSessionEntry&) const = default;
};

// One entry per (target, id), the newest of each (the first met among equal
// times), newest first.
std::vector<AgentSessionEntry> merge_agent_sessions(std::vector<AgentSessionEntry> entries);

}  // namespace brovanthe::agents
