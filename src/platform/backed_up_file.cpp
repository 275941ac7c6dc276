/*
 * Saves a file in three steps: new content to the temporary file, old content to the backup, then
 * a rename into place. The temporary and backup paths come from the caller and stay the same from
 * save to save, so two saves of one target at once would write into each other's files.
 */
#include "platform/backed_up_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/file_error.h"
#include "platform/file_writes.h"
#include "platform/make_folders.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {
namespace {

Error failed(const std::filesystem::path& path, int errno_value) {
  return file_error("failed to write " + path.string(), errno_value);
}

// The backup is made from a copy that takes its place in one rename, so a
// crash never leaves a half-copied backup behind.
void copy_to_backup(const BackedUpFile& target) {
  const std::filesystem::path copy = target.backup.string() + ".tmp";
  std::error_code error;
  if (!std::filesystem::copy_file(target.file, copy, std::filesystem::copy_options::overwrite_existing,
                                  error)) {
    std::filesystem::remove(copy, error);
    return;
  }
  if (::rename(copy.c_str(), target.backup.c_str()) != 0) std::filesystem::remove(copy, error);
}

}  // namespace

Result<void> replace_keeping_backup(const BackedUpFile& target, std::string_view contents) {
  const auto folder = target.file.parent_path();
  if (auto made = make_folders(folder); !made) return made;
  {
    // O_TRUNC discards what an interrupted save left under this name. The inner scope closes the
    // descriptor before the rename below.
    UniqueFd temporary(::open(target.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!temporary.valid()) return failed(target.temporary, errno);
    if (!write_all(temporary.get(), contents) || ::fsync(temporary.get()) != 0) {
      return failed(target.temporary, errno);
    }
  }
  std::error_code error;
  // On a first save there is no file yet, so no backup is made. A failed check counts the same.
  if (std::filesystem::is_regular_file(target.file, error)) copy_to_backup(target);
  if (::rename(target.temporary.c_str(), target.file.c_str()) != 0) return failed(target.file, errno);
  sync_folder(folder);
  return Ok{};
}

Result<void> move_file_aside(const std::filesystem::path& path, const std::filesystem::path& aside) {
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    // Saved first, because building the message allocates and may change errno.
    const int error = errno;
    return file_error("failed to move " + path.string() + " to " + aside.string(), error);
  }
  return Ok{};
}

}  // namespace brovanthe::platform
