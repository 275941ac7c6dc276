/*
 * Turns a list of environment entries into one settings record. The lookup works on a list passed
 * in, and read_environment_settings merely supplies this process's own, so the same rules can be
 * applied to any list.
 */
#include "config/environment_settings.h"

#include <string_view>

#include "platform/app_paths.h"
#include "platform/child_environment.h"

namespace brovanthe {

EnvironmentSettings environment_settings_from(const std::vector<std::string>& environment) {
  const auto view = [&](std::string_view name) { return platform::environment_value(environment, name); };
  const auto value = [&](std::string_view name) -> std::optional<std::string> {
    // Copies the text, so that the settings do not depend on the list staying alive.
    if (auto found = view(name)) return std::string(*found);
    return std::nullopt;
  };
  EnvironmentSettings settings;
  // An empty value leaves levels absent, and configure_logs then stays at errors only.
  if (auto levels = value("SPDLOG_LEVEL"); levels && !levels->empty())
    settings.logs.levels = std::move(levels);
  const auto no_color = value("NO_COLOR");
  settings.logs.colour = !no_color || no_color->empty();
  settings.desktop_cors_any = value("VELMORA_DESKTOP_CORS_ANY");
  settings.ui_locale = value("VELMORA_LOCALE");
  settings.path = value("PATH");
  // Both spellings are kept apart, leaving the choice between them to whoever uses the settings.
  settings.no_proxy = value("no_proxy");
  settings.no_proxy_capitals = value("NO_PROXY");
  settings.pallastro_api_base = value("PALLASTRO_API_BASE");
  settings.pallastro_site_key = value("PALLASTRO_SITE_KEY");
  settings.pallastro_signing_key = value("PALLASTRO_SIGNING_KEY");
  settings.velmora_api_base = value("VELMORA_API_BASE");
  settings.computer_name = value("COMPUTERNAME");
  settings.host_name = value("HOSTNAME");
  // The folder helpers get views straight from the list, with an absent variable passed on as
  // none.
  settings.data_folder = platform::app_data_dir_from(view("APPDATA"), view("XDG_DATA_HOME"), view("HOME"));
  settings.home = platform::home_dir_from(view("USERPROFILE"), view("HOME"));
  return settings;
}

EnvironmentSettings read_environment_settings() {
  return environment_settings_from(platform::inherited_environment());
}

}  // namespace brovanthe
