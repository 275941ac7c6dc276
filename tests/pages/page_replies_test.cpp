/*
 * Checks that both page replies carry status 200, the same headers and the body that the
 * page-building functions give for an unset locale.
 */
#include "pages/page_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pages/boot_script.h"
#include "pages/desktop_page.h"
#include "pages/page_assets.h"
#include "pages/page_template.h"

namespace brovanthe::pages {
namespace {

TEST(PageReplies, AnswerWithThePageAndNoCacheHeaders) {
  // Compared as a vector, so the order of the headers counts as well as their values.
  const std::vector<std::pair<std::string, std::string>> expected_headers = {
      {"Content-Type", "text/html; charset=utf-8"},
      {"Cache-Control", "no-store, no-cache, max-age=0"},
      {"Pragma", "no-cache"},
      {"Expires", "0"},
  };
  struct Case {
    const char* name;
    PageResponse response;
    std::string expected_body;
  };
  // The control body is composed step by step, template first and script second, while the desktop
  // body must equal desktop_page_html with an empty base.
  const Case cases[] = {
      {"control", serve_control_page(std::nullopt),
       with_script_before_head_end(render_page_template(embedded::control_page_html(), PageLogo::Client),
                                   "<script>" + locale_and_texts_statements(std::nullopt) + "</script>")},
      {"desktop", serve_desktop_page(std::nullopt), desktop_page_html("", std::nullopt)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.response.status, 200) << c.name;
    EXPECT_EQ(c.response.headers, expected_headers) << c.name;
    EXPECT_EQ(c.response.body, c.expected_body) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe::pages
