#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace brovanthe::platform {

// A folder of a fresh unpredictable name, made by mkdtemp (owner only) and removed with whatever it
// holds when this object goes, unless it was moved away first.
class TemporaryFolder {
 public:
  // "{parent}/{prefix}XXXXXX"; fails with the system's error text.
  static Result<TemporaryFolder> create(const std::filesystem::path& parent, std::string_view prefix);

  TemporaryFolder(TemporaryFolder&& other) noexcept;
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return path_; }
  // Renames the folder to `target` (an empty folder there is replaced); it is then no longer removed.
  Result<void> move_to(const std::filesystem::path& target);

 private:
  explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace brovanthe::platform
