#include "platform/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace brovanthe::platform {
namespace {

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileVersion> file_version_at(int folder_fd, const char* path, int flags) {
  struct stat status {};
  if (::fstatat(folder_fd, path, &status, flags) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return FileVersion{status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim)};
}

}  // namespace

std::optional<FileVersion> file_version_in(const UniqueFd& folder, const std::string& name) {
  return file_version_at(folder.get(), name.c_str(), AT_SYMLINK_NOFOLLOW);
}

std::optional<FileVersion> file_version(const std::filesystem::path& path) {
  return file_version_at(AT_FDCWD, path.c_str(), 0);
}

}  // namespace brovanthe::platform
