#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "agents/agent_session_entry.h"
#include "platform/folder_walk.h"
#include "platform/unique_fd.h"

namespace brovanthe::agents {

// A plain file of a store, opened for reading.
struct OpenStoreFile {
  platform::UniqueFd fd;
  std::string_view name;
  std::chrono::system_clock::time_point mtime;
};

// Turns one file into its conversation, or none. Called on several threads at once.
using StoreFileReader = std::function<std::optional<AgentSessionEntry>(OpenStoreFile)>;

// The threads a store is read with: a few, since each file costs little more
// than its open and the first read.
std::size_t store_read_threads();

// What became of one listed file: whether it opened as a plain file, and what `read` made of it.
struct StoreFileRead {
  bool opened = false;
  std::optional<AgentSessionEntry> entry;
};

// Opens every listed file (skipping those that cannot be opened or are no longer plain files) and
// reads it with `read` on up to `threads` threads, the caller's included: one result per listed
// file, in the listing's order. An exception from `read` reaches the caller once all threads have
// stopped; no thread is started when nothing is listed.
std::vector<StoreFileRead> read_each_store_file(const std::vector<platform::FolderFiles>& folders,
                                                const StoreFileReader& read,
                                                std::size_t threads = store_read_threads());

}  // namespace brovanthe::agents
