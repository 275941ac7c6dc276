/*
 * Answers at once with an error, without blocking or looking at the start folder.
 */
#include "app/backend/folder_dialog.h"

namespace brovanthe {

Result<std::optional<std::filesystem::path>> NoDisplayFolderDialog::choose_folder(
    const std::optional<std::filesystem::path>&) {
  return Error("folder dialog unavailable: no display");
}

}  // namespace brovanthe
