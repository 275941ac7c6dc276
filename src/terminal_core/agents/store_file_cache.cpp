/*
 * Reads a store's files again only where their version changed. Each listed file is either carried
 * over from the last read or queued; the queued ones are then read together and recorded under the
 * version taken beforehand. The answer is built last, by going through the listing, so carried and
 * fresh entries come out in listing order.
 */
#include "terminal_core/agents/store_file_cache.h"

#include <utility>

#include "platform/open_for_reading.h"

namespace brovanthe::agents {

std::vector<AgentSessionEntry> StoreFileCache::read(const std::vector<platform::FolderFiles>& folders,
                                                    const StoreFileReader& read, std::size_t threads) {
  std::unordered_map<std::string, KnownFile> now;
  std::vector<std::string> listed;
  std::vector<platform::FolderFiles> changed;
  std::vector<std::pair<std::string, platform::FileVersion>> changed_versions;
  for (const auto& folder : folders) {
    auto folder_fd = platform::open_folder(folder.path);
    if (!folder_fd) continue;
    platform::FolderFiles changed_here{folder.path, {}};
    for (const auto& name : folder.file_names) {
      // Taken before the file is opened: a change made meanwhile shows at the next read.
      auto version = platform::file_version_in(*folder_fd, name);
      if (!version) continue;
      std::string key = (folder.path / name).string();
      auto known = files_.find(key);
      if (known != files_.end() && known->second.version == *version) {
        // Moves the node over without copying. What remains in the old map is gone or changed and
        // is dropped when the map is replaced.
        now.insert(files_.extract(known));
      } else {
        changed_here.file_names.push_back(name);
        changed_versions.emplace_back(key, *version);
      }
      // Must follow the copy into changed_versions, because it moves the key away.
      listed.push_back(std::move(key));
    }
    if (!changed_here.file_names.empty()) changed.push_back(std::move(changed_here));
  }

  auto reads = read_each_store_file(changed, read, threads);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (!reads[i].opened) continue;
    // Relies on one result per queued name, in queue order: names and versions are appended
    // together above.
    auto& [key, version] = changed_versions[i];
    now.insert_or_assign(std::move(key), KnownFile{version, std::move(reads[i].entry)});
  }
  files_ = std::move(now);

  std::vector<AgentSessionEntry> entries;
  for (const auto& key : listed) {
    auto known = files_.find(key);
    // A file that opened but held no conversation is remembered with an empty entry, so it is not
    // reopened until it changes.
    if (known != files_.end() && known->second.entry) entries.push_back(*known->second.entry);
  }
  return entries;
}

}  // namespace brovanthe::agents
