/*
 * Turns environment values, which arrive as arguments rather than being read here, into folder
 * paths. An unset value and an empty one count the same, so a lookup falls through to its next
 * candidate. The path functions only build names: they neither create a folder nor check that it
 * exists. executable_dir alone asks the system.
 */
#include "platform/app_paths.h"

#include <system_error>

namespace brovanthe::platform {
namespace {

constexpr std::string_view kAppFolder = "brovanthe";

std::optional<std::filesystem::path> non_empty(std::optional<std::string_view> value) {
  if (!value || value->empty()) return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir_from(std::optional<std::string_view> appdata,
                                                       std::optional<std::string_view> xdg_data_home,
                                                       std::optional<std::string_view> home) {
  if (auto folder = non_empty(appdata)) return *folder / kAppFolder;
  // A relative value is passed over, not resolved: "data" here with home "/home/u" gives
  // "/home/u/.local/share/brovanthe".
  if (auto xdg = non_empty(xdg_data_home); xdg && xdg->is_absolute()) return *xdg / kAppFolder;
  if (auto folder = non_empty(home)) return *folder / ".local" / "share" / kAppFolder;
  return std::nullopt;
}

std::filesystem::path data_file_path(const std::optional<std::filesystem::path>& data_folder,
                                     std::string_view name) {
  return data_folder ? *data_folder / name : std::filesystem::path(name);
}

std::optional<std::filesystem::path> home_dir_from(std::optional<std::string_view> user_profile,
                                                   std::optional<std::string_view> home) {
  if (auto profile = non_empty(user_profile)) return profile;
  return non_empty(home);
}

std::optional<std::filesystem::path> executable_dir() {
  std::error_code error;
  // The kernel keeps this link, so the answer does not depend on argv[0] or the working directory.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable.parent_path();
}

}  // namespace brovanthe::platform
