#include "platform/temporary_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "platform/file_error.h"

namespace brovanthe::platform {
namespace {

// The folders live objects hold. `create` makes and enters a folder under the lock, so a sweep that
// finds a folder missing here under the same lock knows no object of ours is about to hold it.
struct HeldFolders {
  std::mutex mutex;
  // A removed folder's inode may serve a new one before the old object lets go: counted twice.
  std::multiset<std::pair<std::uint64_t, std::uint64_t>> identities;
};

HeldFolders& held_folders() {
  static HeldFolders held;
  return held;
}

// mkdtemp's six letters or digits after the prefix.
bool named_like_ours(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (const char c : name.substr(prefix.size())) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

}  // namespace

Result<TemporaryFolder> TemporaryFolder::create(const std::filesystem::path& parent,
                                                std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  const std::string failure = "failed to create a folder in " + parent.string();
  HeldFolders& held = held_folders();
  std::lock_guard lock(held.mutex);
  if (::mkdtemp(pattern.data()) == nullptr) return file_error(failure, errno);
  struct stat status {};
  if (::lstat(pattern.c_str(), &status) != 0) {
    const int error = errno;
    ::rmdir(pattern.c_str());
    return file_error(failure, error);
  }
  const Identity identity{status.st_dev, status.st_ino};
  held.identities.insert(identity);
  return TemporaryFolder(std::filesystem::path(pattern), identity);
}

std::size_t TemporaryFolder::remove_left_behind(const std::filesystem::path& parent,
                                                std::string_view prefix) {
  std::error_code error;
  std::filesystem::directory_iterator walk(parent, error);
  std::size_t removed = 0;
  for (; !error && walk != std::filesystem::directory_iterator(); walk.increment(error)) {
    const std::filesystem::path& path = walk->path();
    if (!named_like_ours(path.filename().string(), prefix)) continue;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
      continue;
    }
    {
      HeldFolders& held = held_folders();
      std::lock_guard lock(held.mutex);
      if (held.identities.contains({status.st_dev, status.st_ino})) continue;
    }
    // Unheld under the lock: mkdtemp never hands out a name that exists, so no new object takes it.
    std::error_code failed;
    std::filesystem::remove_all(path, failed);
    if (!failed) ++removed;
  }
  return removed;
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path_(std::move(other.path_)), identity_(other.identity_) {
  other.path_.clear();
}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  let_go();
}

Result<void> TemporaryFolder::move_to(const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(path_, target, error);
  if (error) return file_error("failed to move " + path_.string() + " to " + target.string(), error);
  path_.clear();
  let_go();
  return Ok{};
}

void TemporaryFolder::let_go() {
  HeldFolders& held = held_folders();
  std::lock_guard lock(held.mutex);
  if (auto entry = held.identities.find(identity_); entry != held.identities.end())
    held.identities.erase(entry);
}

}  // namespace brovanthe::platform
