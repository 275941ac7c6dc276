#pragma once

#include <vector>

#include "terminal_core/agents/agent_session_entry.h"

namespace brovanthe::agents {

// Every conversation in one agent tool's store under the home folder, merged
// (one entry per id, newest first). The stores belong to the tools: they are
// only read, and whatever cannot be read yields fewer entries, never an error.
//   codex:     ~/.codex/sessions/**/*.jsonl
//   claude:    ~/.claude/projects/**/*.jsonl, then ~/.claude/history.jsonl
//   brindaq:   ~/.deepseek/sessions/**/*.json
//   quenderly: ~/.qwen/projects/**/*.jsonl (first 200 lines of each)
std::vector<AgentSessionEntry> discover_codex_sessions();
std::vector<AgentSessionEntry> discover_claude_sessions();
std::vector<AgentSessionEntry> discover_brindaq_sessions();
std::vector<AgentSessionEntry> discover_quenderly_sessions();

}  // namespace brovanthe::agents
