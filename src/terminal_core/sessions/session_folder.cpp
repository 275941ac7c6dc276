/*
 * Turns the requested or current folder into a canonical path, or into an error that names the
 * step that failed.
 */
#include "terminal_core/sessions/session_folder.h"

#include <string>
#include <system_error>

#include "platform/file_error.h"

namespace brovanthe {

Result<std::filesystem::path> resolve_session_folder(const std::optional<std::filesystem::path>& requested) {
  std::error_code error;
  std::filesystem::path folder;
  if (requested) {
    // The system would read the path only up to the NUL: another folder.
    if (requested->native().find('\0') != std::string::npos) {
      return Error("cwd " + requested->string() + " holds a NUL character");
    }
    folder = *requested;
  } else {
    folder = std::filesystem::current_path(error);
    if (error) return platform::file_error("failed to resolve current directory", error);
  }
  // With an error code this overload returns false instead of throwing, so a file, a missing path
  // and one that cannot be examined all get this message.
  if (!std::filesystem::is_directory(folder, error)) {
    return Error("cwd " + folder.string() + " does not exist");
  }
  // The folder can vanish after the check above, so this step reports its own error.
  auto canonical = std::filesystem::canonical(folder, error);
  if (error) return platform::file_error("failed to canonicalize cwd " + folder.string(), error);
  return canonical;
}

}  // namespace brovanthe
