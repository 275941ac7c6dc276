#include "pages/desktop_page.h"

#include "pages/boot_script.h"
#include "pages/page_assets.h"
#include "pages/page_template.h"
#include "pages/quoted_literal.h"

namespace brovanthe::pages {

namespace {

// The window's page is not loaded from the gateway, so it needs the absolute base and its
// texts before any of its own scripts run. Every locale's texts come along: a browser tab switches
// its language without the window.
std::string boot_script(std::string_view gateway_base, std::optional<std::string_view> locale_setting) {
  while (!gateway_base.empty() && gateway_base.back() == '/') gateway_base.remove_suffix(1);
  return "<script>window.__DESKTOP_GATEWAY_BASE = " + quoted_literal(gateway_base) + "; " +
         locale_and_texts_statements(locale_setting) + "</script>";
}

}  // namespace

std::string desktop_page_html(std::string_view gateway_base, std::optional<std::string_view> locale_setting) {
  return with_script_before_head_end(render_page_template(embedded::desktop_page_html(), PageLogo::Server),
                                     boot_script(gateway_base, locale_setting));
}

}  // namespace brovanthe::pages
