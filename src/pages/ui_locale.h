#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovanthe::pages {

// The UI locale tag, "zh" or "en", that a locale setting (VELMORA_LOCALE, or a tag from the page)
// names: none, one that is not UTF-8 and an unknown one give "zh".
std::string resolve_ui_locale(std::optional<std::string_view> setting);

}  // namespace brovanthe::pages
