#pragma once

#include <string>
#include <string_view>

namespace brovanthe::pages {

// The display title written into both pages.
inline constexpr std::string_view kAppDisplayTitle = "Norvik";

enum class PageLogo { Server, Client };

std::string_view logo_svg(PageLogo logo);

// "data:image/svg+xml;base64," followed by the logo in Base64.
std::string logo_data_uri(PageLogo logo);

// The page with __APP_TITLE__, __APP_FAVICON__ and __APP_MARK__ filled in.
std::string render_page_template(std::string_view page, PageLogo logo);

}  // namespace brovanthe::pages
