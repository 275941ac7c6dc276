#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace brovanthe::platform {

// One folder of a tree and the names of its plain files that carry the
// wanted extension, in the order the file system lists them.
struct FolderFiles {
  std::filesystem::path path;
  std::vector<std::string> file_names;
};

// One folder's entries as a walk sees them: its plain files whose extension is
// exactly `extension` and the folders inside it, each in the order the file
// system lists them. A read error ends the listing; what was listed before it
// still counts.
struct FolderEntries {
  std::vector<std::string> file_names;
  std::vector<std::string> folder_names;
};

// The entries of an open folder, read from its start; none when it cannot be listed.
std::optional<FolderEntries> list_folder_entries(UniqueFd folder, std::string_view extension);

// A walk's root: none when the root's own metadata cannot be read; an empty
// descriptor when it is no folder (a symbolic link included) or cannot be
// opened; else the folder, open.
std::optional<UniqueFd> open_walk_root(const std::filesystem::path& root);

// Every folder below `root` (the root included, each folder before the
// folders inside it) with its plain files whose extension is exactly
// `extension` (".jsonl"). Symbolic links are never followed, the root's
// included. Folders that cannot be read are skipped and the walk goes on.
// None when the root's own metadata cannot be read.
std::optional<std::vector<FolderFiles>> list_files_below(const std::filesystem::path& root,
                                                         std::string_view extension);

// The file name without its last extension, as std::filesystem::path::stem.
std::string_view file_stem(std::string_view name);

}  // namespace brovanthe::platform
