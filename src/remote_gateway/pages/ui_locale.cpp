/*
 * Reduces an explicit or environment locale to one of two tags, comparing it trimmed and in ASCII
 * lower case.
 */
#include "remote_gateway/pages/ui_locale.h"

#include <cstdlib>

#include "base/utf8_text.h"

namespace brovanthe::pages {

std::string resolve_ui_locale(std::optional<std::string_view> explicit_value) {
  std::string_view value;
  if (explicit_value) {
    value = *explicit_value;
  } else {
    const char* from_env = std::getenv("VELMORA_LOCALE");
    if (from_env == nullptr || !is_valid_utf8(from_env)) return "zh";
    value = from_env;
  }
  std::string tag(trim_white_space(value));
  for (char& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The whole tag must match: "EN" gives "en", but "en-US" gives "zh".
  return tag == "en" ? "en" : "zh";
}

}  // namespace brovanthe::pages
