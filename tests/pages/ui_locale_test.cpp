/*
 * Checks how a locale setting is reduced to en or zh, with zh as the answer for whatever is not
 * recognised.
 */
#include "pages/ui_locale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brovanthe::pages {
namespace {

struct LocaleCase {
  const char* name;
  std::optional<std::string> setting;
  const char* expected;
};

TEST(ResolveUiLocale, ChoosesFromTheSetting) {
  const LocaleCase cases[] = {
      {"EN with spaces", " EN ", "en"},
      {"Zh", "Zh", "zh"},
      {"fr", "fr", "zh"},
      {"empty", "", "zh"},
      {"de", "de", "zh"},
      {"ideographic space and tab", "\u3000en\t", "en"},
      {"no-break space", "\u00a0en\u00a0", "en"},
      {"only ASCII capitals are lowered", "\u0395N", "zh"},
      {"unset", std::nullopt, "zh"},
      {"en and line feed", "en\n", "en"},
      {"ZH", "ZH", "zh"},
      {"not UTF-8", "en\xff", "zh"},
      {"trailing invalid byte is not white space", "en \x80", "zh"},
  };
  for (const LocaleCase& c : cases) {
    const std::optional<std::string_view> setting =
        c.setting ? std::optional<std::string_view>(*c.setting) : std::nullopt;
    EXPECT_EQ(resolve_ui_locale(setting), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe::pages
