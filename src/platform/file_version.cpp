/*
 * Builds a version from a single fstatat call; the three lookups differ only in the base folder,
 * the flags and the kind they accept.
 */
#include "platform/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace brovanthe::platform {
namespace {

std::int64_t nanoseconds(const timespec& time) {
  // Widened before multiplying: 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileVersion> version_at(int folder_fd, const char* path, int flags, mode_t kind) {
  struct stat status {};
  // A failed stat and an entry of another kind both give none.
  if (::fstatat(folder_fd, path, &status, flags) != 0 || (status.st_mode & S_IFMT) != kind) {
    return std::nullopt;
  }
  return FileVersion{status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim)};
}

}  // namespace

std::optional<FileVersion> file_version_in(const UniqueFd& folder, const std::string& relative) {
  return version_at(folder.get(), relative.c_str(), AT_SYMLINK_NOFOLLOW, S_IFREG);
}

std::optional<FileVersion> folder_version_in(const UniqueFd& folder, const std::string& relative) {
  // Without AT_EMPTY_PATH an empty path fails; with it, fstatat describes the open descriptor
  // itself.
  return version_at(folder.get(), relative.c_str(),
                    AT_SYMLINK_NOFOLLOW | (relative.empty() ? AT_EMPTY_PATH : 0), S_IFDIR);
}

std::optional<FileVersion> file_version(const std::filesystem::path& path) {
  return version_at(AT_FDCWD, path.c_str(), 0, S_IFREG);
}

}  // namespace brovanthe::platform
