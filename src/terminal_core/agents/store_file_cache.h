#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_version.h"
#include "terminal_core/agents/store_file_reads.h"

namespace brovanthe::agents {

// What one store's files held at the last read, by each file's version, so that the next read
// opens only the files that are new or changed since: the others are only looked at (a stat each).
// One thread uses it at a time.
class StoreFileCache {
 public:
  // The same entries as read_store_files(folders, read, threads), in the same order. A file that
  // did not open is tried again at the next read.
  std::vector<AgentSessionEntry> read(const std::vector<platform::FolderFiles>& folders,
                                      const StoreFileReader& read, std::size_t threads = store_read_threads());

 private:
  struct KnownFile {
    platform::FileVersion version;
    std::optional<AgentSessionEntry> entry;
  };

  // By the file's full path; only the files of the last listing.
  std::unordered_map<std::string, KnownFile> files_;
};

}  // namespace brovanthe::agents
