#include "pages/desktop_page.h"

#include "pages/page_assets.h"
#include "pages/page_template.h"
#include "pages/quoted_literal.h"
#include "pages/ui_locale.h"
#include "pages/ui_text_catalog.h"

namespace brovanthe::pages {

namespace {

// The window's page is not loaded from the gateway, so it needs the absolute base and its
// texts before any of its own scripts run. Every locale's texts come along: a browser tab switches
// its language without the window.
std::string boot_script(std::string_view gateway_base, std::optional<std::string_view> locale_setting) {
  while (!gateway_base.empty() && gateway_base.back() == '/') gateway_base.remove_suffix(1);
  return "<script>window.__DESKTOP_GATEWAY_BASE = " + quoted_literal(gateway_base) +
         "; window.__VELMORA_LOCALE = " + quoted_literal(resolve_ui_locale(locale_setting)) +
         "; window.__VELMORA_TEXTS = {\"en\":" + ui_text_catalog_json(ui_text_catalog("en")) +
         ",\"zh\":" + ui_text_catalog_json(ui_text_catalog("zh")) + "};</script>";
}

}  // namespace

std::string desktop_page_html(std::string_view gateway_base, std::optional<std::string_view> locale_setting) {
  const std::string script = boot_script(gateway_base, locale_setting);
  std::string page = render_page_template(embedded::desktop_page_html(), PageLogo::Server);
  constexpr std::string_view kHeadEnd = "</head>";
  for (std::size_t pos = page.find(kHeadEnd); pos != std::string::npos;
       pos = page.find(kHeadEnd, pos + script.size() + kHeadEnd.size())) {
    page.insert(pos, script);
  }
  return page;
}

}  // namespace brovanthe::pages
