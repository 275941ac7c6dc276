#include "platform/app_paths.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace brovanthe::platform {
namespace {

constexpr std::string_view kAppFolder = "brovanthe";

std::optional<std::filesystem::path> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
  if (auto appdata = non_empty_env("APPDATA")) return *appdata / kAppFolder;
  if (auto xdg = non_empty_env("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg / kAppFolder;
  if (auto home = non_empty_env("HOME")) return *home / ".local" / "share" / kAppFolder;
  return std::nullopt;
}

std::optional<std::filesystem::path> home_dir() {
  if (auto profile = non_empty_env("USERPROFILE")) return profile;
  return non_empty_env("HOME");
}

std::optional<std::filesystem::path> executable_dir() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable.parent_path();
}

}  // namespace brovanthe::platform
