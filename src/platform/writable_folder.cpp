/*
 * Checks for a directory with write and search permission; a failed lookup gives false, not an
 * exception.
 */
#include "platform/writable_folder.h"

#include <unistd.h>

namespace brovanthe::platform {

bool is_writable_folder(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace brovanthe::platform
