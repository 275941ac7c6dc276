/*
 * Settles the folder a session starts in, reporting file system errors as results and giving the
 * path back without its verbatim prefix.
 */
#include "terminal_core/session_folder.h"

#include <string>
#include <string_view>
#include <system_error>

namespace brovanthe {
namespace {

constexpr std::string_view kVerbatimUncPrefix = R"(\\?\UNC\)";
constexpr std::string_view kVerbatimPrefix = R"(\\?\)";

}  // namespace

Result<std::filesystem::path> resolve_session_folder(const std::optional<std::filesystem::path>& requested) {
  std::error_code error;
  std::filesystem::path folder;
  if (requested) {
    folder = *requested;
  } else {
    folder = std::filesystem::current_path(error);
    if (error) return Error(error.message()).context("failed to resolve current directory");
  }
  // A plain file, a missing path and a failed query all end here with the same message, so `error`
  // is not looked at.
  if (!std::filesystem::is_directory(folder, error)) {
    return Error("cwd " + folder.string() + " does not exist");
  }
  auto canonical = std::filesystem::canonical(folder, error);
  if (error) return Error(error.message()).context("failed to canonicalize cwd " + folder.string());
  return strip_verbatim_prefix(canonical);
}

std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path) {
  const std::string text = path.string();
  // Tested first because the shorter prefix matches these paths too, and would leave
  // `UNC\server\share` instead of `\\server\share`.
  if (text.starts_with(kVerbatimUncPrefix)) return std::filesystem::path(R"(\\)" + text.substr(kVerbatimUncPrefix.size()));
  if (text.starts_with(kVerbatimPrefix)) return std::filesystem::path(text.substr(kVerbatimPrefix.size()));
  return path;
}

}  // namespace brovanthe
