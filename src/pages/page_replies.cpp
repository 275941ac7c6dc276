/*
 * Wraps the rendered control and desktop pages as HTTP replies that differ only in their body.
 */
#include "pages/page_replies.h"

#include "pages/boot_script.h"
#include "pages/desktop_page.h"
#include "pages/page_assets.h"
#include "pages/page_template.h"

namespace brovanthe::pages {

namespace {

// Pages are rendered afresh for every request and must never come from a cache.
PageResponse page_response(std::string body) {
  return PageResponse{.status = 200,
                      .headers = {{"Content-Type", "text/html; charset=utf-8"},
                                  {"Cache-Control", "no-store, no-cache, max-age=0"},
                                  {"Pragma", "no-cache"},
                                  {"Expires", "0"}},
                      .body = std::move(body)};
}

}  // namespace

PageResponse serve_control_page(std::optional<std::string_view> locale_setting) {
  // The script goes in after the placeholders are filled, so replacement never runs over the
  // locale and texts.
  return page_response(
      with_script_before_head_end(render_page_template(embedded::control_page_html(), PageLogo::Client),
                                  "<script>" + locale_and_texts_statements(locale_setting) + "</script>"));
}

PageResponse serve_desktop_page(std::optional<std::string_view> locale_setting) {
  return page_response(desktop_page_html("", locale_setting));
}

}  // namespace brovanthe::pages
