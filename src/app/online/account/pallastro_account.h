#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "config/environment_settings.h"
#include "platform/stop_flag.h"

namespace brovanthe {

// Where and how this installation reaches the account service. The keys are secrets: they are
// sent or used for signing, never logged or shown.
struct PallastroAccount {
  // Without a trailing slash; request paths are appended to it.
  std::string base_url;
  // Sent as X-Site-Key with the registration.
  std::string site_key;
  // The HMAC-SHA256 key of the registration's signature.
  std::string signing_key;
  // The limit of each request, from connecting to the last byte of the reply.
  std::chrono::milliseconds request_limit = std::chrono::seconds(30);
  // Once raised, a request under way ends and no other is sent; none: only the limit ends one.
  const platform::StopFlag* stop = nullptr;
  // pallastro_identity.json, where the game agent's launch reads the token.
  std::filesystem::path identity_file;
  // What the registration names this machine (see machine_display_name_from); never blank.
  // pallastro_account_from gives the system's host name, or "Tavo".
  std::string machine_name;
  // Registration timestamps come from here.
  std::function<std::chrono::system_clock::time_point()> clock = [] {
    return std::chrono::system_clock::now();
  };
};

// The account of an installation from its settings: PALLASTRO_API_BASE, PALLASTRO_SITE_KEY and
// PALLASTRO_SIGNING_KEY (unset or blank gives the built-in default) and the data folder (none
// gives the relative folder "brovanthe").
PallastroAccount pallastro_account_from(const char* api_base, const char* site_key, const char* signing_key,
                                        const std::filesystem::path& data_dir);

// This installation's account: the program's environment, the machine's name and its data folder.
PallastroAccount installed_pallastro_account(const EnvironmentSettings& settings);

}  // namespace brovanthe
