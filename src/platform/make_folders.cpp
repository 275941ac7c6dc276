/*
 * Wraps create_directories so that a failure comes back as a Result naming the folder; an empty
 * path succeeds before the file system is touched.
 */
#include "platform/make_folders.h"

#include <system_error>

#include "platform/file_error.h"

namespace brovanthe::platform {

Result<void> make_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return Ok{};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return file_error("failed to create " + folder.string(), error);
  return Ok{};
}

}  // namespace brovanthe::platform
