#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

struct ReadOpening {
  // Refuse a symbolic link in the last step of the path instead of following it.
  bool follow_links = true;
  // Leave the file's access time as it is where the system allows it (the
  // file's owner only); others open the file as usual.
  bool keep_access_time = false;
};

// A regular file open for reading, with its modification time and size when opened.
struct OpenRegularFile {
  UniqueFd fd;
  timespec modified;
  std::uintmax_t size = 0;
};

// Opens `path` for reading, then checks through the open descriptor that it is
// a regular file. The open does not block, so a FIFO or a device in place of
// the file is refused instead of stalling or feeding the reader without end.
// Fails with the system's error, or "not a regular file".
Result<OpenRegularFile> open_regular_file(const std::filesystem::path& path, ReadOpening how = {});
// The same for the entry `name` of an open folder.
Result<OpenRegularFile> open_regular_file_in(const UniqueFd& folder, const std::string& name,
                                             ReadOpening how = {});

// The folder at `path`, open for listing; a symbolic link in its place is
// refused, not followed.
Result<UniqueFd> open_folder(const std::filesystem::path& path);
// The same for a folder below an open folder, or the open folder itself (its
// own descriptor, listed from the start) when `relative` is empty.
Result<UniqueFd> open_folder_in(const UniqueFd& folder, const std::string& relative);

}  // namespace brovanthe::platform
