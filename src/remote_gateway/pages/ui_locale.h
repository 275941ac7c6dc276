#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovanthe::pages {

// The UI locale tag, "zh" or "en". An explicit value is used as given (an unknown one gives "zh");
// without one, VELMORA_LOCALE decides, and "zh" is the default.
std::string resolve_ui_locale(std::optional<std::string_view> explicit_value = std::nullopt);

}  // namespace brovanthe::pages
