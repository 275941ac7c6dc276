#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace brovanthe::agents {

struct StoreFile {
  const std::filesystem::path& path;
  std::chrono::system_clock::time_point mtime;
};

enum class WalkStep { Continue, Stop };

// Visits every plain file below `root`, in the order the file system lists
// them, without following symbolic links (the root included). Folders that
// cannot be read are skipped and the walk goes on. Returns false, visiting
// nothing, when the root's own metadata cannot be read.
bool walk_plain_files(const std::filesystem::path& root,
                      const std::function<WalkStep(const StoreFile&)>& visit);

}  // namespace brovanthe::agents
