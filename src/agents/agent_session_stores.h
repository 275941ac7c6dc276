#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "agents/agent_session_entry.h"
#include "agents/store_file_cache.h"
#include "platform/file_version.h"

namespace brovanthe::agents {

// What one store's last read found, kept for the next read of the same store.
struct StoreReadCache {
  StoreFileCache files;
  // ~/.claude/history.jsonl: its version when last read (none: missing) and its entries.
  std::optional<platform::FileVersion> history_version;
  std::vector<AgentSessionEntry> history;
};

// Every conversation in one agent tool's store under the home folder `home`, merged
// (one entry per id, newest first). The stores belong to the tools: they are
// only read, and whatever cannot be read yields fewer entries, never an error.
// A read opens only the files that changed since the last read with the same
// cache; a fresh cache reads every file. Without a home folder there is none.
//   codex:     ~/.codex/sessions/**/*.jsonl
//   claude:    ~/.claude/projects/**/*.jsonl, then ~/.claude/history.jsonl
//   brindaq:   ~/.deepseek/sessions/**/*.json
//   quenderly: ~/.qwen/projects/**/*.jsonl (first 200 lines of each)
std::vector<AgentSessionEntry> discover_codex_sessions(const std::optional<std::filesystem::path>& home,
                                                       StoreReadCache& cache);
std::vector<AgentSessionEntry> discover_claude_sessions(const std::optional<std::filesystem::path>& home,
                                                        StoreReadCache& cache);
std::vector<AgentSessionEntry> discover_brindaq_sessions(const std::optional<std::filesystem::path>& home,
                                                         StoreReadCache& cache);
std::vector<AgentSessionEntry> discover_quenderly_sessions(const std::optional<std::filesystem::path>& home,
                                                           StoreReadCache& cache);

}  // namespace brovanthe::agents
