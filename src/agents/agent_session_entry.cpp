/*
 * Reduces a list of found conversations to one entry per target and id, then sorts them by time. A
 * map remembers at which index of the result each pair stands, so a later duplicate can replace
 * the earlier one in place.
 */
#include "agents/agent_session_entry.h"

#include <algorithm>
#include <map>
#include <utility>

#include "agents/session_time.h"

namespace brovanthe::agents {

std::vector<AgentSessionEntry> merge_agent_sessions(std::vector<AgentSessionEntry> entries) {
  std::vector<AgentSessionEntry> merged;
  std::map<std::pair<TerminalTarget, std::string>, std::size_t> slot_of;
  for (auto& entry : entries) {
    // The size before the push is the index the new entry will get. For A at 5, B at 9, A at 7,
    // the third finds slot 0 and replaces it; sorting then gives B, A.
    auto [slot, inserted] = slot_of.try_emplace({entry.target, entry.id}, merged.size());
    if (inserted) {
      merged.push_back(std::move(entry));
    } else if (time_key(entry.mtime) > time_key(merged[slot->second].mtime)) {
      merged[slot->second] = std::move(entry);
    }
  }
  // Stable, so entries with equal times keep the order in which their ids were first met.
  std::stable_sort(merged.begin(), merged.end(),
                   [](const auto& a, const auto& b) { return time_key(a.mtime) > time_key(b.mtime); });
  return merged;
}

}  // namespace brovanthe::agents
