/*
 * Checks the interface texts in both languages: which catalog a locale selects, that the two
 * catalogs match key for key, and the exact form of their JSON. The last matters because the boot
 * script carries this JSON as it is.
 */
#include "pages/ui_text_catalog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brovanthe::pages {
namespace {

// Keeps the catalog's own iteration order, so comparing two results compares order as well as
// content.
std::vector<std::string> keys_of(const UiTextCatalog& catalog) {
  std::vector<std::string> keys;
  for (const auto& entry : catalog) keys.push_back(entry.first);
  return keys;
}

TEST(UiTextCatalog, PicksTheLocaleAfterNormalising) {
  struct Case {
    const char* locale;
    const char* new_menu;
  };
  // The menu text differs between the languages, which makes it a marker for the catalog chosen;
  // unknown and empty locales fall to Chinese.
  const Case cases[] = {
      {"en", "Create Game"}, {" EN ", "Create Game"}, {"zh", "创建游戏"},
      {"fr", "创建游戏"},    {"", "创建游戏"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_text_catalog(c.locale).at("newMenu"), c.new_menu) << c.locale;
}

TEST(UiTextCatalog, BothLocalesHaveTheSameKeys) {
  const UiTextCatalog english = ui_text_catalog("en");
  const UiTextCatalog chinese = ui_text_catalog("zh");
  // Adding or removing a text means changing this count and the one in the JSON test below.
  EXPECT_EQ(english.size(), 91u);
  EXPECT_EQ(keys_of(english), keys_of(chinese));
  for (const UiTextCatalog* catalog : {&english, &chinese}) {
    EXPECT_EQ(catalog->at("close"), "x");
    EXPECT_EQ(catalog->at("velmoraLoginSubtitle"), "");
    EXPECT_EQ(catalog->at("velmoraRegisterSubtitle"), "");
    for (const auto& [key, text] : *catalog) {
      // The texts go into a script element of the window's page.
      EXPECT_EQ(text.find("</"), std::string::npos) << key;
      // Keys containing "Subtitle" may have an empty text, as the two checked above do; other
      // texts must not be empty.
      if (key.find("Subtitle") == std::string::npos) {
        EXPECT_FALSE(text.empty()) << key;
      }
    }
  }
  // Placeholders that must read the same in either language.
  EXPECT_EQ(english.at("velmoraEmailPlaceholder"), chinese.at("velmoraEmailPlaceholder"));
  EXPECT_EQ(english.at("velmoraNamePlaceholder"), chinese.at("velmoraNamePlaceholder"));
}

TEST(UiTextCatalog, IsWrittenCompactlyInAscendingByteOrderOfKeys) {
  for (const char* locale : {"en", "zh"}) {
    const std::string json = ui_text_catalog_json(ui_text_catalog(locale));
    // ordered_json keeps the members in the order they were written.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json);
    // dump() without arguments writes no white space, so getting the same text back shows that the
    // original has none.
    EXPECT_EQ(parsed.dump(), json) << locale << ": compact";
    std::vector<std::string> written;
    for (const auto& [key, value] : parsed.items()) {
      EXPECT_TRUE(value.is_string()) << locale << ": " << key;
      written.push_back(key);
    }
    // Stops the test here on a wrong count, before the first two keys are read by position.
    ASSERT_EQ(written.size(), 91u) << locale;
    for (std::size_t i = 1; i < written.size(); ++i) {
      // Strictly less, so a repeated key fails as surely as a misplaced one; std::string compares
      // its chars as unsigned bytes.
      EXPECT_LT(written[i - 1].compare(written[i]), 0)
          << locale << ": " << written[i - 1] << " before " << written[i];
    }
    EXPECT_EQ(written.front(), "amountRange") << locale;
    EXPECT_EQ(written[1], "balanceRefreshFailed") << locale;
  }
  const std::string english = ui_text_catalog_json(ui_text_catalog("en"));
  EXPECT_TRUE(english.starts_with(
      R"({"amountRange":"Recharge amount must be between 1 and 100 yuan","balanceRefreshFailed":)"));
  // The search includes both quotes, so a longer key containing the same word cannot match.
  const std::size_t alipay = english.find("\"method_alipay\"");
  const std::size_t paypal = english.find("\"method_paypal\"");
  const std::size_t stripe = english.find("\"method_stripe\"");
  const std::size_t wechat = english.find("\"method_wechat\"");
  const std::size_t new_menu = english.find("\"newMenu\"");
  EXPECT_LT(alipay, paypal);
  EXPECT_LT(paypal, stripe);
  EXPECT_LT(stripe, wechat);
  EXPECT_LT(wechat, new_menu);
}

}  // namespace
}  // namespace brovanthe::pages
