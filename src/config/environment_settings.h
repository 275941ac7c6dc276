#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/log_settings.h"

namespace brovanthe {

// Every variable of the environment that the program honours, read once at its start (as
// agent.toml is) and handed down to the parts that use them. Values are kept as set; each user
// makes sense of its own. A default record is an environment that sets none of them.
struct EnvironmentSettings {
  LogSettings logs;                                  // SPDLOG_LEVEL, NO_COLOR
  std::optional<std::string> desktop_cors_any;       // VELMORA_DESKTOP_CORS_ANY
  std::optional<std::string> ui_locale;              // VELMORA_LOCALE
  std::optional<std::string> path;                   // PATH: what agents find after their own folders
  std::optional<std::string> no_proxy;               // no_proxy
  std::optional<std::string> no_proxy_capitals;      // NO_PROXY
  std::optional<std::string> pallastro_api_base;     // PALLASTRO_API_BASE
  std::optional<std::string> pallastro_site_key;     // PALLASTRO_SITE_KEY: a secret
  std::optional<std::string> pallastro_signing_key;  // PALLASTRO_SIGNING_KEY: a secret
  std::optional<std::string> velmora_api_base;       // VELMORA_API_BASE
  std::optional<std::string> computer_name;          // COMPUTERNAME
  std::optional<std::string> host_name;              // HOSTNAME
  // APPDATA, XDG_DATA_HOME, HOME: the data folder as platform::app_data_dir_from makes it; each
  // user falls back on its own without one.
  std::optional<std::filesystem::path> data_folder;
  std::optional<std::filesystem::path> home;  // USERPROFILE, HOME (platform::home_dir_from)
};

// The settings in an environment of "NAME=value" entries. NO_COLOR turns colour off when it is
// set and not empty; an empty SPDLOG_LEVEL sets no level.
EnvironmentSettings environment_settings_from(const std::vector<std::string>& environment);

// The settings in this process's environment.
EnvironmentSettings read_environment_settings();

}  // namespace brovanthe
