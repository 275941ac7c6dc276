/*
 * Fills the placeholders of an embedded page with the title and with one logo in two forms, a data
 * URI for the favicon and inline SVG for the mark.
 */
#include "pages/page_template.h"

#include "base/base64.h"
#include "pages/page_assets.h"

namespace brovanthe::pages {

namespace {

// Continues after the text just written, so a replacement that contains the placeholder does not
// loop. The placeholder must not be empty.
void replace_all(std::string& text, std::string_view placeholder, std::string_view replacement) {
  for (std::size_t pos = text.find(placeholder); pos != std::string::npos;
       pos = text.find(placeholder, pos + replacement.size())) {
    text.replace(pos, placeholder.size(), replacement);
  }
}

// The logo with class "hero-logo" as the root tag's first attribute.
std::string hero_mark(std::string_view logo) {
  std::string mark(logo);
  constexpr std::string_view kRootTag = "<svg ";
  const std::size_t root = mark.find(kRootTag);
  // Without an "<svg " tag the logo is returned unchanged.
  if (root != std::string::npos) mark.insert(root + kRootTag.size(), "class=\"hero-logo\" ");
  return mark;
}

}  // namespace

std::string_view logo_svg(PageLogo logo) {
  return logo == PageLogo::Client ? embedded::client_logo_svg() : embedded::server_logo_svg();
}

std::string logo_data_uri(PageLogo logo) {
  return "data:image/svg+xml;base64," + encode_base64(logo_svg(logo));
}

std::string render_page_template(std::string_view page, PageLogo logo) {
  std::string rendered(page);
  replace_all(rendered, "__APP_TITLE__", kAppDisplayTitle);
  replace_all(rendered, "__APP_FAVICON__", logo_data_uri(logo));
  replace_all(rendered, "__APP_MARK__", hero_mark(logo_svg(logo)));
  return rendered;
}

}  // namespace brovanthe::pages
