/*
 * Works out the platform's address and the local paths from the installation's settings.
 */
#include "app/online/games/velmora_platform.h"

#include <string_view>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

constexpr std::string_view kBuiltInBase = "https://velmora.invalid";

}  // namespace

std::string velmora_api_base_from(const char* setting) {
  // Blanks go first, as one at the end would hide the slashes: "host// " becomes "host". A setting
  // of "//" leaves nothing and gives the built-in base.
  std::string_view value = setting == nullptr ? std::string_view() : trim_white_space(setting);
  while (!value.empty() && value.back() == '/') value.remove_suffix(1);
  return std::string(value.empty() ? kBuiltInBase : value);
}

VelmoraPlatform velmora_platform_from(const char* api_base, const std::filesystem::path& data_dir) {
  // The request limit, stop flag and unpack limits keep their defaults here.
  VelmoraPlatform platform;
  platform.base_url = velmora_api_base_from(api_base);
  platform.state_file = data_dir / "velmora-state.json";
  platform.games_root = data_dir / "velmora-games";
  platform.temp_root = data_dir / "velmora-archives";
  return platform;
}

VelmoraPlatform installed_velmora_platform(const EnvironmentSettings& settings) {
  return velmora_platform_from(settings.velmora_api_base ? settings.velmora_api_base->c_str() : nullptr,
                               settings.data_folder.value_or("brovanthe"));
}

}  // namespace brovanthe
