#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace brovanthe::platform {

enum class FileAccess {
  shared,  // readable by others as the umask allows
  secret,  // owner only (0600): tokens, passwords, identities
};

// Replaces the file at `path` with `contents` so that a reader sees either the
// old file or the whole new one: a temporary file in the same folder is
// written, flushed to disk and renamed over the target. Fails with
// "failed to write {path}: {reason}".
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view contents,
                                   FileAccess access = FileAccess::shared);
// The same for a caller that names the file in its own error: 0, or the errno
// value of the step that failed.
int write_file_atomically_errno(const std::filesystem::path& path, std::string_view contents,
                                FileAccess access = FileAccess::shared);

}  // namespace brovanthe::platform
