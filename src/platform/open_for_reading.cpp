/*
 * Opens files and folders through two helpers that take a folder descriptor and a path. The
 * functions given a whole path pass AT_FDCWD, so a relative one counts from the process's current
 * folder, while the _in functions pass the open folder's descriptor.
 */
#include "platform/open_for_reading.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace brovanthe::platform {
namespace {

Result<OpenRegularFile> open_regular_file_at(int folder_fd, const char* path, ReadOpening how) {
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (!how.follow_links) flags |= O_NOFOLLOW;
  UniqueFd fd(::openat(folder_fd, path, how.keep_access_time ? flags | O_NOATIME : flags));
  // O_NOATIME is refused with EPERM when the caller does not own the file, so the open is tried
  // once more without it; the error reported is then that of the second try.
  if (!fd.valid() && errno == EPERM && how.keep_access_time) fd.reset(::openat(folder_fd, path, flags));
  if (!fd.valid()) return system_error(errno);
  // The check looks at the descriptor, not the path, so the type, time and size all describe the
  // very file that will be read.
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return system_error(errno);
  if (!S_ISREG(status.st_mode)) return Error("not a regular file");
  return OpenRegularFile{std::move(fd), status.st_mtim, static_cast<std::uintmax_t>(status.st_size)};
}

Result<UniqueFd> open_folder_at(int folder_fd, const char* path) {
  UniqueFd fd(::openat(folder_fd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return system_error(errno);
  return fd;
}

}  // namespace

Result<OpenRegularFile> open_regular_file(const std::filesystem::path& path, ReadOpening how) {
  return open_regular_file_at(AT_FDCWD, path.c_str(), how);
}

Result<OpenRegularFile> open_regular_file_in(const UniqueFd& folder, const std::string& name,
                                             ReadOpening how) {
  return open_regular_file_at(folder.get(), name.c_str(), how);
}

Result<UniqueFd> open_folder(const std::filesystem::path& path) {
  return open_folder_at(AT_FDCWD, path.c_str());
}

Result<UniqueFd> open_folder_in(const UniqueFd& folder, const std::string& relative) {
  return open_folder_at(folder.get(), relative.empty() ? "." : relative.c_str());
}

}  // namespace brovanthe::platform
