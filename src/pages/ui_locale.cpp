/*
 * Reduces a locale setting to one of two tags, ignoring ASCII case and surrounding white space.
 */
#include "pages/ui_locale.h"

#include "base/utf8_text.h"

namespace brovanthe::pages {

std::string resolve_ui_locale(std::optional<std::string_view> setting) {
  if (!setting || !is_valid_utf8(*setting)) return "zh";
  std::string tag(trim_white_space(*setting));
  for (char& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // "EN" gives en, while "en-US" does not match and gives zh.
  return tag == "en" ? "en" : "zh";
}

}  // namespace brovanthe::pages
