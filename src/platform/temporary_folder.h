#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace brovanthe::platform {

// A folder of a fresh unpredictable name, made by mkdtemp (owner only) and removed with whatever it
// holds when this object goes, unless it was moved away first. The process knows which folders its
// live objects hold, so that a sweep of left-behind folders spares them.
class TemporaryFolder {
 public:
  // "{parent}/{prefix}XXXXXX"; fails with "failed to create a folder in {parent}: {reason}".
  static Result<TemporaryFolder> create(const std::filesystem::path& parent, std::string_view prefix);

  // Removes the folders directly in `parent` that `create` could have made with `prefix` (the prefix
  // then six letters or digits), that this user owns and that no object of this process holds: what
  // a killed program left. A folder that cannot be removed stays. Returns how many went. It may take
  // long on large folders: not for an I/O thread.
  static std::size_t remove_left_behind(const std::filesystem::path& parent, std::string_view prefix);

  TemporaryFolder(TemporaryFolder&& other) noexcept;
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return path_; }
  // Renames the folder to `target` (an empty folder there is replaced); it is then no longer removed.
  // Fails with "failed to move {path} to {target}: {reason}".
  Result<void> move_to(const std::filesystem::path& target);

 private:
  // Device and inode: the folder as the file system knows it, whatever path names it.
  using Identity = std::pair<std::uint64_t, std::uint64_t>;

  TemporaryFolder(std::filesystem::path path, Identity identity)
      : path_(std::move(path)), identity_(identity) {}
  void let_go();

  std::filesystem::path path_;
  Identity identity_;
};

}  // namespace brovanthe::platform
