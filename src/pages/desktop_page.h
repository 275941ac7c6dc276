#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovanthe::pages {

// The desktop page for the desktop window's web view: the server logo filled in and, just before
// "</head>", a boot script that hands the page its gateway base (trailing "/" removed), the locale
// that `locale_setting` names (see resolve_ui_locale) and the UI texts of every locale.
std::string desktop_page_html(std::string_view gateway_base, std::optional<std::string_view> locale_setting);

}  // namespace brovanthe::pages
