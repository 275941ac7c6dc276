#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/file_error.h"

namespace brovanthe::platform {

namespace {

bool is_symbolic_link(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ignored));
}

// A symbolic link in the lock file's place is not followed: the lock file would be created, or
// another file locked, wherever it points.
Result<UniqueFd> open_lock_file(const std::filesystem::path& lock_file) {
  const std::string what = "failed to open lock file " + lock_file.string();
  UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.valid()) return fd;
  const int write_error = errno;
  if (write_error == ELOOP && is_symbolic_link(lock_file)) {
    return Error(what + ": a symbolic link stands in its place");
  }
  // flock needs no write access. Non-blocking: a FIFO in its place must not hold the caller.
  fd.reset(::open(lock_file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.valid()) return fd;
  return file_error(what, write_error);
}

}  // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& lock_file) {
  auto fd = open_lock_file(lock_file);
  if (!fd) return std::move(fd).error();
  while (::flock(fd->get(), LOCK_EX) != 0) {
    if (errno != EINTR) return file_error("failed to lock " + lock_file.string(), errno);
  }
  return FileLock(std::move(*fd));
}

Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& lock_file) {
  auto fd = open_lock_file(lock_file);
  if (!fd) return std::move(fd).error();
  while (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FileLock>();
    if (errno != EINTR) return file_error("failed to lock " + lock_file.string(), errno);
  }
  return std::optional<FileLock>(FileLock(std::move(*fd)));
}

}  // namespace brovanthe::platform
