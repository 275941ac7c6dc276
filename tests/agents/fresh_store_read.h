#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "agents/store_file_reads.h"

namespace brovanthe::agents::testing {

// The entries of a fresh read of every listed file (read_each_store_file), in the listing's
// order: what a cached or parallel read must give.
inline std::vector<AgentSessionEntry> fresh_store_entries(const std::vector<platform::FolderFiles>& folders,
                                                          const StoreFileReader& read, std::size_t threads) {
  std::vector<AgentSessionEntry> entries;
  for (auto& slot : read_each_store_file(folders, read, threads)) {
    if (slot.entry) entries.push_back(std::move(*slot.entry));
  }
  return entries;
}

}  // namespace brovanthe::agents::testing
