/*
 * Replaces a file by writing a uniquely named sibling, flushing it and renaming it over the
 * target. TemporaryFile carries the cleanup: an early return closes the descriptor and unlinks the
 * file, until mark_published switches the unlink off. The errno variant does the work, and the
 * Result variant wraps its number in a message.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/file_error.h"
#include "platform/file_writes.h"

namespace brovanthe::platform {
namespace {

// The process's umask, read without changing it (umask(2) can only swap it,
// which would race with other threads creating files).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The field is octal, hence base 8: "0022" gives 022, and stoul skips the blank before it.
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

// Owns the temporary file until it is renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path_template) : path_(std::move(path_template)) {
    // mkostemp overwrites the six X's inside path_, so path() then names the real file.
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!published_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool opened() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool close() {
    int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number a second time.
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void mark_published() { published_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool published_ = false;
};

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view contents,
                                   FileAccess access) {
  const int error = write_file_atomically_errno(path, contents, access);
  if (error != 0) return file_error("failed to write " + path.string(), error);
  return Ok{};
}

int write_file_atomically_errno(const std::filesystem::path& path, std::string_view contents,
                                FileAccess access) {
  TemporaryFile temporary(path.string() + ".tmp.XXXXXX");
  if (!temporary.opened()) return errno;
  // fchmod ignores the umask, so it is applied by hand: 0666 with umask 022 gives 0644.
  const mode_t mode = access == FileAccess::secret ? 0600 : (0666 & ~current_umask());
  if (::fchmod(temporary.fd(), mode) != 0) return errno;
  // errno is copied into the return value before the destructor's close and unlink can change it.
  if (!write_all(temporary.fd(), contents)) return errno;
  if (::fsync(temporary.fd()) != 0) return errno;
  if (!temporary.close()) return errno;
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return errno;
  temporary.mark_published();
  sync_folder(path.parent_path());
  return 0;
}

}  // namespace brovanthe::platform
