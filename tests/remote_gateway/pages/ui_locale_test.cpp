/*
 * Runs resolve_ui_locale over a table of explicit values and VELMORA_LOCALE settings and compares
 * the language chosen. An explicit value, even an empty or unknown one, keeps the environment from
 * being used, and what does not come down to en gives zh.
 */
#include "remote_gateway/pages/ui_locale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support/scoped_env.h"

namespace brovanthe::pages {
namespace {

using test_support::ScopedEnv;

struct LocaleCase {
  const char* name;
  std::optional<std::string> explicit_value;
  std::optional<std::string> environment;
  const char* expected;
};

TEST(ResolveUiLocale, ChoosesFromExplicitValueThenEnvironment) {
  // U+3000 and U+00A0 are trimmed like ASCII spaces. U+0395 is the Greek capital that looks like
  // E: it is not lowered to e, so the value is not en.
  const LocaleCase cases[] = {
      {"explicit EN with spaces", " EN ", std::nullopt, "en"},
      {"explicit Zh", "Zh", std::nullopt, "zh"},
      {"explicit fr", "fr", std::nullopt, "zh"},
      {"explicit empty", "", "en", "zh"},
      {"explicit de ignores environment", "de", "en", "zh"},
      {"explicit with ideographic space and tab", "\u3000en\t", std::nullopt, "en"},
      {"explicit with no-break space", "\u00a0en\u00a0", std::nullopt, "en"},
      {"only ASCII capitals are lowered", "\u0395N", std::nullopt, "zh"},
      {"environment unset", std::nullopt, std::nullopt, "zh"},
      {"environment en and line feed", std::nullopt, "en\n", "en"},
      {"environment ZH", std::nullopt, "ZH", "zh"},
      {"environment empty", std::nullopt, "", "zh"},
      {"environment not UTF-8", std::nullopt, "en\xff", "zh"},
      {"environment trailing invalid byte is not white space", std::nullopt, "en \x80", "zh"},
  };
  for (const LocaleCase& c : cases) {
    // Set for each case, also where it is to be absent, so that the tester's own environment does
    // not decide.
    ScopedEnv env({{"VELMORA_LOCALE", c.environment}});
    const std::optional<std::string_view> explicit_value =
        c.explicit_value ? std::optional<std::string_view>(*c.explicit_value) : std::nullopt;
    EXPECT_EQ(resolve_ui_locale(explicit_value), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe::pages
