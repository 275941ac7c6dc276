/*
 * Checks that null, blank or slash-only settings give the default address, while other settings
 * lose their surrounding whitespace and trailing slashes.
 */
#include "config/pallastro_api_base.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(PallastroApiBaseTest, SettingValues) {
  struct Case {
    const char* setting;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "https://pallastro.invalid"},
      {"", "https://pallastro.invalid"},
      {"  \t", "https://pallastro.invalid"},
      {"/", "https://pallastro.invalid"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {" https://api.example.test/ ", "https://api.example.test"},
      {"https://api.example.test/base//", "https://api.example.test/base"},
  };
  for (const auto& c : cases) {
    // The setting labels a failure, since the cases share this one assertion and its line alone
    // would not tell which failed.
    EXPECT_EQ(pallastro_api_base_from(c.setting), c.expected) << (c.setting ? c.setting : "(unset)");
  }
}

}  // namespace
}  // namespace brovanthe
