/*
 * Checks how a list of NAME=value strings becomes an EnvironmentSettings, and that the same
 * reading works on the real process environment. Most tests pass their own list to
 * environment_settings_from, so the machine they run on has no influence on them. The last test
 * sets real variables first and then goes through read_environment_settings.
 */
#include "config/environment_settings.h"

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"

namespace brovanthe {
namespace {

TEST(EnvironmentSettings, EveryHonouredVariableLandsInItsField) {
  // APPDATA and USERPROFILE stand beside HOME here to show that they win over it for the two
  // folders.
  const EnvironmentSettings settings = environment_settings_from({
      "SPDLOG_LEVEL=warn,remote_gateway=debug",
      "NO_COLOR=1",
      "VELMORA_DESKTOP_CORS_ANY=0",
      "VELMORA_LOCALE=en",
      "PATH=/usr/bin:/bin",
      "PALLASTRO_API_BASE=http://127.0.0.1:9/",
      "PALLASTRO_SITE_KEY=site",
      "PALLASTRO_SIGNING_KEY=sign=ed",
      "VELMORA_API_BASE=http://127.0.0.1:8",
      "COMPUTERNAME= Workstation ",
      "HOSTNAME=build-box",
      "APPDATA=/appdata",
      "USERPROFILE=/profile",
      "HOME=/home/u",
      "UNRELATED=x",
  });
  EXPECT_EQ(settings.logs.levels, "warn,remote_gateway=debug");
  EXPECT_FALSE(settings.logs.colour);
  EXPECT_EQ(settings.desktop_cors_any, "0");
  EXPECT_EQ(settings.ui_locale, "en");
  EXPECT_EQ(settings.path, "/usr/bin:/bin");
  EXPECT_EQ(settings.pallastro_api_base, "http://127.0.0.1:9/");
  EXPECT_EQ(settings.pallastro_site_key, "site");
  // The name ends at the first equals sign, so a value may hold more of them: sign=ed arrives
  // whole.
  EXPECT_EQ(settings.pallastro_signing_key, "sign=ed");
  EXPECT_EQ(settings.velmora_api_base, "http://127.0.0.1:8");
  // The blanks around the name are kept; whoever uses the value has to trim it.
  EXPECT_EQ(settings.computer_name, " Workstation ");
  EXPECT_EQ(settings.host_name, "build-box");
  EXPECT_EQ(settings.data_folder, std::filesystem::path("/appdata/brovanthe"));
  EXPECT_EQ(settings.home, std::filesystem::path("/profile"));
}

// The folders follow the order the platform sets; HOME serves both when it is all there is.
TEST(EnvironmentSettings, FoldersFromHomeAlone) {
  // A relative XDG_DATA_HOME is passed over, and the data folder falls back to .local/share below
  // HOME.
  const EnvironmentSettings settings = environment_settings_from({"XDG_DATA_HOME=relative", "HOME=/home/u"});
  EXPECT_EQ(settings.data_folder, std::filesystem::path("/home/u/.local/share/brovanthe"));
  EXPECT_EQ(settings.home, std::filesystem::path("/home/u"));
  const EnvironmentSettings none = environment_settings_from({});
  EXPECT_EQ(none.data_folder, std::nullopt);
  EXPECT_EQ(none.home, std::nullopt);
}

TEST(EnvironmentSettings, UnsetAndEmptyValues) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::optional<std::string> levels;
    bool colour;
    std::optional<std::string> locale;
  };
  // Empty values differ by variable: an empty SPDLOG_LEVEL counts as unset, while an empty
  // VELMORA_LOCALE is kept as an empty string.
  const Case cases[] = {
      {"nothing set", {}, std::nullopt, true, std::nullopt},
      {"empty NO_COLOR keeps colour, empty level sets none",
       {"NO_COLOR=", "SPDLOG_LEVEL="},
       std::nullopt,
       true,
       std::nullopt},
      {"an empty value is still set", {"VELMORA_LOCALE="}, std::nullopt, true, ""},
      {"a longer name is another variable",
       {"VELMORA_LOCALE_X=en", "NO_COLORS=1"},
       std::nullopt,
       true,
       std::nullopt},
      {"the first of a repeated name", {"VELMORA_LOCALE=en", "VELMORA_LOCALE=zh"}, std::nullopt, true, "en"},
  };
  for (const Case& c : cases) {
    const EnvironmentSettings settings = environment_settings_from(c.environment);
    EXPECT_EQ(settings.logs.levels, c.levels) << c.name;
    EXPECT_EQ(settings.logs.colour, c.colour) << c.name;
    EXPECT_EQ(settings.ui_locale, c.locale) << c.name;
    EXPECT_EQ(settings.path, std::nullopt) << c.name;
  }
}

TEST(EnvironmentSettings, ReadsThisProcessEnvironment) {
  // The nullopt entry asks for a variable to be absent, so a value exported in the developer's
  // shell cannot break the last expectation.
  const test_support::ScopedEnv env(
      {{"VELMORA_API_BASE", std::string("http://127.0.0.1:7")}, {"PALLASTRO_API_BASE", std::nullopt}});
  const EnvironmentSettings settings = read_environment_settings();
  EXPECT_EQ(settings.velmora_api_base, "http://127.0.0.1:7");
  EXPECT_EQ(settings.pallastro_api_base, std::nullopt);
}

}  // namespace
}  // namespace brovanthe
