/*
 * Composes the script statements that give a page its locale and texts, and splices script text
 * into finished HTML.
 */
#include "pages/boot_script.h"

#include "pages/quoted_literal.h"
#include "pages/ui_locale.h"
#include "pages/ui_text_catalog.h"

namespace brovanthe::pages {

std::string locale_and_texts_statements(std::optional<std::string_view> locale_setting) {
  return "window.__VELMORA_LOCALE = " + quoted_literal(resolve_ui_locale(locale_setting)) +
         "; window.__VELMORA_TEXTS = {\"en\":" + ui_text_catalog_json(ui_text_catalog("en")) +
         ",\"zh\":" + ui_text_catalog_json(ui_text_catalog("zh")) + "};";
}

std::string with_script_before_head_end(std::string page, std::string_view script) {
  constexpr std::string_view kHeadEnd = "</head>";
  // The search resumes past both the script and the tag it precedes, so a "</head>" inside the
  // script is not matched; every one in the page itself gets the script.
  for (std::size_t pos = page.find(kHeadEnd); pos != std::string::npos;
       pos = page.find(kHeadEnd, pos + script.size() + kHeadEnd.size())) {
    page.insert(pos, script);
  }
  return page;
}

}  // namespace brovanthe::pages
