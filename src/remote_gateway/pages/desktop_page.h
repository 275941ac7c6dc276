#pragma once

#include <string>
#include <string_view>

namespace brovanthe::pages {

// The desktop page for the desktop window's web view: the server logo filled in and, just before
// "</head>", a boot script that hands the page its gateway base (trailing "/" removed), the locale
// from VELMORA_LOCALE and the UI texts of every locale.
std::string desktop_page_html(std::string_view gateway_base);

}  // namespace brovanthe::pages
