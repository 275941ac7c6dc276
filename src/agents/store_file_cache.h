#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "agents/store_file_reads.h"
#include "platform/file_version.h"
#include "platform/folder_walk.h"
#include "platform/unique_fd.h"

namespace brovanthe::agents {

// What one store's files held at the last read, by each file's version, so that the next read
// opens only the files that are new or changed since: the others are only looked at (a stat each).
// A folder's listing is kept too, and taken as it stands while the folder's version holds: only
// folders whose entries changed are listed again. One thread uses it at a time.
class StoreFileCache {
 public:
  // A folder's listing is kept only once its entries last changed this long before the listing:
  // the file system's clock moves in ticks, and a change within the tick of the listing would
  // leave the folder's times as they were.
  static constexpr std::chrono::milliseconds kSettleTime{2000};

  explicit StoreFileCache(std::chrono::milliseconds settle_time = kSettleTime) : settle_time_(settle_time) {}

  // The same entries as read_each_store_file(list_files_below(root, extension), read, threads)
  // gives, in the same order; none when the root's own metadata cannot be read. A file that did not open is
  // tried again at the next read.
  std::optional<std::vector<AgentSessionEntry>> read(const std::filesystem::path& root,
                                                     std::string_view extension, const StoreFileReader& read,
                                                     std::size_t threads = store_read_threads());

 private:
  struct KnownFile {
    platform::FileVersion version;
    std::optional<AgentSessionEntry> entry;
  };
  struct KnownFolder {
    platform::FileVersion version;
    // Changed long enough before its listing for the version to show any later change.
    bool settled = false;
    platform::FolderEntries entries;
  };
  using Folders = std::unordered_map<std::string, KnownFolder>;

  // The entries of `folder` (a path below the root, empty for the root), kept or listed afresh,
  // as moved into `now`; none when it is gone or cannot be listed.
  const platform::FolderEntries* entries_of(const platform::UniqueFd& root, const std::string& folder,
                                            std::string_view extension, std::int64_t listed_at_ns,
                                            Folders& now);

  std::chrono::milliseconds settle_time_;
  // By the path below the root; only the folders and files of the last listing.
  Folders folders_;
  std::unordered_map<std::string, KnownFile> files_;
};

}  // namespace brovanthe::agents
