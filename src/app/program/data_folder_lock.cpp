#include "app/program/data_folder_lock.h"

#include <filesystem>
#include <system_error>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/writable_folder.h"

namespace brovanthe {

Result<std::optional<platform::FileLock>> lock_data_folder(
    const std::optional<std::filesystem::path>& data_folder) {
  const std::filesystem::path folder = data_folder.value_or(".");
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path lock_file = folder / "brovanthe.lock";
  auto lock = platform::FileLock::try_acquire(lock_file);
  if (!lock) {
    // Nothing can be saved there, so there is nothing another instance could overwrite. Anywhere
    // else, running unlocked would let two instances erase each other's history; and a link in the
    // lock file's place says nothing of where saves go, nor stops a second instance.
    std::error_code status_error;
    const bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(lock_file, status_error));
    if (!link && !platform::is_writable_folder(folder)) {
      logger_for(log_targets::kProgram)->error("data folder not locked: {}", lock.error().chain());
      return std::optional<platform::FileLock>();
    }
    return std::move(lock).error().context("the data folder " + folder.string() + " cannot be locked");
  }
  if (!*lock) return Error("the data folder " + folder.string() + " is in use by another running instance");
  return std::move(*lock);
}

}  // namespace brovanthe
