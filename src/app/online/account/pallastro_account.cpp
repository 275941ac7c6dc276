/*
 * Builds the account record from raw settings, putting defaults where a setting is missing or
 * blank. installed_pallastro_account turns the optional settings into C strings, lets
 * pallastro_account_from do the work and then replaces the machine name. The request limit, stop
 * flag and clock keep the defaults of the struct.
 */
#include "app/online/account/pallastro_account.h"

#include <string_view>

#include "app/online/account/machine_display_name.h"
#include "base/utf8_text.h"
#include "config/pallastro_api_base.h"

namespace brovanthe {
namespace {

constexpr std::string_view kDefaultSiteKey = "tunderix";
constexpr std::string_view kDefaultSigningKey = "tunderix-client-sign-2026";
constexpr std::string_view kIdentityFile = "pallastro_identity.json";

std::string setting_or(const char* setting, std::string_view fallback) {
  // The null test comes first because a string_view must not be built from a null pointer.
  // Trimming also applies to the value that is kept: "  abc " gives "abc".
  const std::string_view value = setting == nullptr ? std::string_view() : trim_white_space(setting);
  return std::string(value.empty() ? fallback : value);
}

}  // namespace

PallastroAccount pallastro_account_from(const char* api_base, const char* site_key, const char* signing_key,
                                        const std::filesystem::path& data_dir) {
  PallastroAccount account;
  account.machine_name = machine_display_name_from(std::nullopt, std::nullopt);
  account.base_url = pallastro_api_base_from(api_base);
  account.site_key = setting_or(site_key, kDefaultSiteKey);
  account.signing_key = setting_or(signing_key, kDefaultSigningKey);
  account.identity_file = data_dir / kIdentityFile;
  return account;
}

PallastroAccount installed_pallastro_account(const EnvironmentSettings& settings) {
  // Takes the setting by reference, as the returned pointer refers to the string inside
  // `settings`; with a copy it would dangle.
  const auto text = [](const std::optional<std::string>& setting) {
    return setting ? setting->c_str() : nullptr;
  };
  PallastroAccount account = pallastro_account_from(
      text(settings.pallastro_api_base), text(settings.pallastro_site_key),
      text(settings.pallastro_signing_key), settings.data_folder.value_or("brovanthe"));
  // Overrides the name set by pallastro_account_from, which passes no candidates and so does not
  // see the configured names.
  account.machine_name = machine_display_name_from(settings.computer_name, settings.host_name);
  return account;
}

}  // namespace brovanthe
