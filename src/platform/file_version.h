#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace brovanthe::platform {

// What tells one state of a plain file from another without reading it: a write changes the size
// or the change time, a replacement the inode. Of a folder: a change of its entries changes its
// times. Times are in nanoseconds since the Unix epoch.
struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const FileVersion&) const = default;
};

// The version of the plain file at `relative` (a name, or a path below the folder) in an open
// folder, without following a symbolic link in the last step (a folder's listing passes links
// over); none for anything else or when it cannot be read.
std::optional<FileVersion> file_version_in(const UniqueFd& folder, const std::string& relative);
// The same for a folder below an open folder, or the open folder itself when `relative` is empty.
// A folder's version changes as entries are added, removed or renamed in it.
std::optional<FileVersion> folder_version_in(const UniqueFd& folder, const std::string& relative);
// The version of the plain file at `path`, following links as opening it for reading does.
std::optional<FileVersion> file_version(const std::filesystem::path& path);

}  // namespace brovanthe::platform
