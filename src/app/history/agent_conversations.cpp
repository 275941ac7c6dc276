/*
 * Groups each agent's conversations by folder on the first request for that agent and answers
 * later lookups from memory. Both read_ahead and of_folder go through store, so either may come
 * first.
 */
#include "app/history/agent_conversations.h"

#include <utility>

#include "base/utf8_text.h"

namespace brovanthe {

AgentConversations::AgentConversations(AgentConversationReader read) : read_(std::move(read)) {}

std::set<TerminalTarget> AgentConversations::unresolved_targets(const PathHistory& history) {
  std::set<TerminalTarget> targets;
  for (const auto& entry : history) {
    if (trim_white_space(entry.resume_session_id).empty()) targets.insert(entry.last_target);
  }
  return targets;
}

void AgentConversations::read_ahead(TerminalTarget target) { (void)store(target); }

const std::vector<agents::AgentSessionEntry>& AgentConversations::of_folder(TerminalTarget target,
                                                                            std::string_view folder) {
  static const std::vector<agents::AgentSessionEntry> none;
  const Store& conversations = store(target);
  // The key passes through display_path just as the stored folders did, or equal folders could
  // miss each other.
  auto found = conversations.find(display_path(folder));
  return found == conversations.end() ? none : found->second;
}

const AgentConversations::Store& AgentConversations::store(TerminalTarget target) {
  auto found = stores_.find(target);
  if (found != stores_.end()) return found->second;
  Store by_folder;
  // A shell gets an empty store without calling the reader.
  if (target != TerminalTarget::Shell) {
    for (auto& conversation : read_(target)) {
      std::string folder = display_path(conversation.cwd);
      by_folder[std::move(folder)].push_back(std::move(conversation));
    }
  }
  // Map nodes stay put, so references handed out earlier survive the loading of further stores.
  return stores_.emplace(target, std::move(by_folder)).first->second;
}

}  // namespace brovanthe
