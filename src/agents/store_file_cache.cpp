/*
 * Reads a store again at the cost of what changed: it walks the folders below the root, reuses the
 * records whose versions still hold and hands the other files to read_each_store_file. The walk
 * builds new maps, moving kept records out of the old ones, and replaces the old maps at the end,
 * so whatever it did not meet is forgotten. entries_of decides for each folder whether its kept
 * listing stands. The order of the walk, not of the reads, fixes the order of the result.
 */
#include "agents/store_file_cache.h"

#include <algorithm>
#include <utility>

#include "platform/folder_walk.h"
#include "platform/open_for_reading.h"

namespace brovanthe::agents {
namespace {

// The root's key is empty, so its children get no leading separator and stay relative to the
// root's descriptor: "" and "a" give "a", then "a" and "b" give "a/b".
std::string below(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + '/' + name;
}

std::int64_t nanoseconds_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::optional<std::vector<AgentSessionEntry>> StoreFileCache::read(const std::filesystem::path& root,
                                                                   std::string_view extension,
                                                                   const StoreFileReader& read,
                                                                   std::size_t threads) {
  // Taken before anything is listed: a change made meanwhile is later than it.
  const std::int64_t listed_at_ns = nanoseconds_now();
  auto root_fd = platform::open_walk_root(root);
  if (!root_fd) {
    folders_.clear();
    files_.clear();
    return std::nullopt;
  }
  Folders folders_now;
  std::unordered_map<std::string, KnownFile> files_now;
  std::vector<std::string> listed;
  std::vector<platform::FolderFiles> changed;
  std::vector<std::pair<std::string, platform::FileVersion>> changed_versions;
  // In the order of list_files_below: depth first, each folder before the folders inside it.
  std::vector<std::string> pending;
  // Without a valid descriptor nothing is pending, and the result is an empty list rather than
  // none.
  if (root_fd->valid()) pending.emplace_back();
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    // The pointer leads into `folders_now`; later insertions leave it valid, since an
    // unordered_map does not move its elements.
    const platform::FolderEntries* entries =
        entries_of(*root_fd, folder, extension, listed_at_ns, folders_now);
    if (!entries) continue;
    platform::FolderFiles changed_here{folder.empty() ? root : root / folder, {}};
    for (const auto& name : entries->file_names) {
      std::string key = below(folder, name);
      // Taken before the file is opened: a change made meanwhile shows at the next read.
      auto version = platform::file_version_in(*root_fd, key);
      if (!version) continue;
      auto known = files_.find(key);
      if (known != files_.end() && known->second.version == *version) {
        // Moves the record over without copying its entry. If a read throws later, the moved
        // records are lost and their files are read again next time.
        files_now.insert(files_.extract(known));
      } else {
        // The name and its version are added together, so the i-th result of read_each_store_file,
        // which goes folder by folder and name by name, belongs to the i-th version.
        changed_here.file_names.push_back(name);
        changed_versions.emplace_back(key, *version);
      }
      listed.push_back(std::move(key));
    }
    if (!changed_here.file_names.empty()) changed.push_back(std::move(changed_here));
    // Pushed in reverse because the last one pushed is taken first: for "a" and "b", "a" and
    // everything below it come before "b".
    for (auto name = entries->folder_names.rbegin(); name != entries->folder_names.rend(); ++name) {
      pending.push_back(below(folder, *name));
    }
  }

  auto reads = read_each_store_file(changed, read, threads);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (!reads[i].opened) continue;
    auto& [key, version] = changed_versions[i];
    // A file that opened but gave no entry is recorded too, so it is not opened again until its
    // version changes.
    files_now.insert_or_assign(std::move(key), KnownFile{version, std::move(reads[i].entry)});
  }
  folders_ = std::move(folders_now);
  files_ = std::move(files_now);

  std::vector<AgentSessionEntry> entries;
  for (const auto& key : listed) {
    auto known = files_.find(key);
    if (known != files_.end() && known->second.entry) entries.push_back(*known->second.entry);
  }
  return entries;
}

const platform::FolderEntries* StoreFileCache::entries_of(const platform::UniqueFd& root,
                                                          const std::string& folder,
                                                          std::string_view extension,
                                                          std::int64_t listed_at_ns, Folders& now) {
  auto known = folders_.find(folder);
  // An unsettled listing is never reused, so its version is not even looked up. A folder whose
  // version cannot be read compares unequal and falls through to being opened.
  if (known != folders_.end() && known->second.settled &&
      platform::folder_version_in(root, folder) == known->second.version) {
    return &now.insert(folders_.extract(known)).position->second.entries;
  }
  auto fd = platform::open_folder_in(root, folder);
  if (!fd) return nullptr;
  // The version of the folder as listed, taken before the listing.
  auto version = platform::folder_version_in(*fd, "");
  if (!version) return nullptr;
  auto entries = platform::list_folder_entries(std::move(*fd), extension);
  if (!entries) return nullptr;
  const std::int64_t last_change_ns = std::max(version->modified_ns, version->changed_ns);
  // With a settle time of 2000 ms and a walk begun at second 10, a folder last changed at second 7
  // is settled, while one changed at 8.5 is listed again next time.
  const bool settled =
      last_change_ns <
      listed_at_ns - std::chrono::duration_cast<std::chrono::nanoseconds>(settle_time_).count();
  return &now.insert_or_assign(folder, KnownFolder{*version, settled, std::move(*entries)})
              .first->second.entries;
}

}  // namespace brovanthe::agents
