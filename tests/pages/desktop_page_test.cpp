/*
 * Checks the boot script that is placed in the desktop page: its exact text, its position directly
 * before the end of the head, and how the gateway base and locale are normalised on the way in.
 * The expected script is rebuilt here from the text catalogs and searched for in the finished
 * page. Served pages are compared too, since the control page shares the locale and texts
 * statements but has no gateway base.
 */
#include "pages/desktop_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pages/page_replies.h"
#include "pages/ui_text_catalog.h"
#include "test_support/count_of.h"

namespace brovanthe::pages {
namespace {

using test_support::count_of;

// The base must arrive already quoted, while the locale is quoted here. Both catalogs are written
// whatever the locale is.
std::string expected_script(std::string_view base_literal, std::string_view locale) {
  return "<script>window.__DESKTOP_GATEWAY_BASE = " + std::string(base_literal) +
         "; window.__VELMORA_LOCALE = \"" + std::string(locale) +
         "\"; window.__VELMORA_TEXTS = {\"en\":" + ui_text_catalog_json(ui_text_catalog("en")) +
         ",\"zh\":" + ui_text_catalog_json(ui_text_catalog("zh")) + "};</script>";
}

TEST(DesktopPageHtml, InsertsTheBootScriptOnceRightBeforeHeadEnd) {
  const std::string page = desktop_page_html("http://127.0.0.1:8787/", std::nullopt);
  // The single trailing slash is gone from the base, and an unset locale setting gives zh.
  const std::string script = expected_script("\"http://127.0.0.1:8787\"", "zh");
  EXPECT_EQ(count_of(page, "<script>window.__DESKTOP_GATEWAY_BASE"), 1u);
  EXPECT_EQ(count_of(page, "</head>"), 1u);
  EXPECT_NE(page.find(script + "</head>"), std::string::npos);
  EXPECT_TRUE(page.starts_with("\xEF\xBB\xBF")) << "the byte-order mark stays first";
}

// A browser tab of /desktop gets the texts of the locale and talks to the origin it came from;
// the control page gets the same texts and locale, and no gateway base.
TEST(DesktopPageHtml, TheServedDesktopPageCarriesTheBootScriptWithAnEmptyBase) {
  constexpr std::string_view kBootScript = "<script>window.__DESKTOP_GATEWAY_BASE = ";
  const std::string served = serve_desktop_page("en").body;
  EXPECT_EQ(count_of(served, kBootScript), 1u);
  EXPECT_NE(served.find(expected_script("\"\"", "en") + "</head>"), std::string::npos);
  for (const char* locale : {"en", "zh"}) {
    const std::string control = serve_control_page(locale).body;
    EXPECT_EQ(control.find(kBootScript), std::string::npos) << locale;
    // Cuts the base statement off the expected script: the prefix, then 4 characters for the two
    // quotes, the semicolon and the space. What remains starts at the locale statement and still
    // ends with the closing script tag.
    const std::string texts =
        expected_script("\"\"", locale).substr(std::string_view(kBootScript).size() + 4);
    EXPECT_EQ(count_of(control, "<script>" + texts + "</head>"), 1u) << locale;
  }
}

TEST(DesktopPageHtml, WritesBaseAndLocaleAsTheBootScriptExpects) {
  struct Case {
    const char* name;
    const char* base;
    std::optional<std::string> locale_setting;
    const char* base_literal;
    const char* locale;
  };
  const Case cases[] = {
      {"three trailing slashes", "http://127.0.0.1:8787///", std::nullopt, "\"http://127.0.0.1:8787\"", "zh"},
      {"only slashes", "///", std::nullopt, "\"\"", "zh"},
      {"nothing else trimmed", " http://h:1/a/ ", std::nullopt, "\" http://h:1/a/ \"", "zh"},
      {"locale from the setting", "http://[::1]:9", "en\n", "\"http://[::1]:9\"", "en"},
      {"unknown locale", "http://h:1", "fr", "\"http://h:1\"", "zh"},
  };
  for (const Case& c : cases) {
    const std::string page = desktop_page_html(c.base, c.locale_setting);
    EXPECT_NE(page.find(expected_script(c.base_literal, c.locale) + "</head>"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe::pages
