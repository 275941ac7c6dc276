#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "agents/agent_session_entry.h"
#include "agents/agent_session_stores.h"
#include "protocol/terminal_target.h"

namespace brovanthe::agents {

// The agents' stores for a reader that lists them again and again (the desktop page's poll): each
// store keeps what its last read found, so that a read lists again only the folders whose entries
// changed, looks at each file's version and opens only the files that are new or changed since. Safe on
// several threads: reads of one store run one after another, of different stores side by side. The listings
// below keep no store: not for the program, but the reference these are checked against and what benches
// time.
class AgentConversationStores {
 public:
  // The stores under the home folder `home`; without one there are none.
  explicit AgentConversationStores(std::optional<std::filesystem::path> home);

  // Every conversation in the target's store, merged (one entry per id, newest first), the same as
  // a fresh read gives. The shell has none and touches no disk.
  std::vector<AgentSessionEntry> list(TerminalTarget target);

 private:
  struct Store {
    std::mutex mutex;
    StoreReadCache cache;
  };

  const std::optional<std::filesystem::path> home_;
  Store codex_;
  Store claude_;
  Store brindaq_;
  Store quenderly_;
};

// Every conversation in the target's store under `home`, merged (one entry per id, newest first). The
// shell has none and touches no disk. Every call reads the store afresh.
std::vector<AgentSessionEntry> list_agent_conversations(TerminalTarget target,
                                                        const std::optional<std::filesystem::path>& home);

// The target's conversations whose folder relates to the project folder, best
// first (see rank_agent_sessions_for_project). The shell has none and touches
// no disk. Every call reads the stores afresh.
std::vector<AgentSessionEntry> list_agent_sessions(TerminalTarget target, std::string_view project,
                                                   const std::optional<std::filesystem::path>& home);

}  // namespace brovanthe::agents
