#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace brovanthe {

// The native folder chooser. The window host supplies one that runs on its
// own main loop; a machine without a display has none.
class FolderDialog {
 public:
  virtual ~FolderDialog() = default;

  // Blocks until the user answers: the chosen folder, or none when the dialog
  // was dismissed. Fails when no dialog can be shown. `start` is an existing folder.
  virtual Result<std::optional<std::filesystem::path>> choose_folder(
      const std::optional<std::filesystem::path>& start) = 0;
};

// Without a display: every call fails with "folder dialog unavailable: no
// display", never a dismissal, so the page tells the two apart.
class NoDisplayFolderDialog final : public FolderDialog {
 public:
  Result<std::optional<std::filesystem::path>> choose_folder(
      const std::optional<std::filesystem::path>& start) override;
};

}  // namespace brovanthe
