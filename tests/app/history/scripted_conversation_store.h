#pragma once

#include <vector>

#include "app/history/agent_conversations.h"

namespace brovanthe::test_support {

// An agent conversation store that answers from a fixed list, in its order, and counts its reads.
struct ScriptedConversationStore {
  std::vector<agents::AgentSessionEntry> sessions;
  int reads = 0;

  AgentConversationReader reader() {
    return [this](TerminalTarget target) {
      ++reads;
      std::vector<agents::AgentSessionEntry> of_target;
      for (const auto& s : sessions) {
        if (s.target == target) of_target.push_back(s);
      }
      return of_target;
    };
  }
};

}  // namespace brovanthe::test_support
