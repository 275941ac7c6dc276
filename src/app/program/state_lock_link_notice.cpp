/*
 * Inspects the entry at the lock path itself, never what it points to.
 */
#include "app/program/state_lock_link_notice.h"

#include <system_error>

#include "app/history/desktop_state_file.h"

namespace brovanthe {

std::optional<std::string> state_lock_link_notice(const std::filesystem::path& state_file) {
  const std::filesystem::path lock_file = desktop_state_lock_path(state_file);
  std::error_code error;
  // A dangling link is reported too. A missing file or a failed lookup has another file type, so
  // it gives no warning.
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(lock_file, error))) return std::nullopt;
  return "Warning: " + lock_file.string() +
         " is a symbolic link: the layout and history will not be saved until it is removed.\n";
}

}  // namespace brovanthe
