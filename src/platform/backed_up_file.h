#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace brovanthe::platform {

// A file rewritten whole that keeps its previous version beside it.
struct BackedUpFile {
  std::filesystem::path file;
  std::filesystem::path backup;
  // Where the new content is written before it takes the file's place.
  std::filesystem::path temporary;
};

// Replaces the file with `contents` so that at every moment the file holds
// either its old or its new content, and the backup a whole earlier version:
// the temporary file is written and flushed; the current file is copied to a
// fresh file that is then renamed over the backup; the temporary file is
// renamed over the file (never deleted first) and the folder flushed. The
// folder is created when missing. A backup that cannot be made is skipped;
// every other failure stops the save and is returned ("failed to write {file}:
// {reason}", naming the temporary file when that is the one that failed),
// leaving the file as it was. Callers that may run in two processes at once
// hold a FileLock.
Result<void> replace_keeping_backup(const BackedUpFile& target, std::string_view contents);

// Renames `path` to `aside` in the same folder; fails with "failed to move
// {path} to {aside}: {reason}".
Result<void> move_file_aside(const std::filesystem::path& path, const std::filesystem::path& aside);

}  // namespace brovanthe::platform
