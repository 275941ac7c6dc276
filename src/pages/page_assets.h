#pragma once

#include <string_view>

// The pages built from src/pages/web (cmake/inline_page.cmake) and the logos there, carried
// inside the executable byte for byte; the build generates their definitions (cmake/embed_files.cmake).
namespace brovanthe::pages::embedded {

// The desktop page, UTF-8 with a byte-order mark, "</head>" exactly once.
std::string_view desktop_page_html();
// The control page for phones and browsers.
std::string_view control_page_html();
// The desktop page's logo.
std::string_view server_logo_svg();
// The control page's logo.
std::string_view client_logo_svg();

}  // namespace brovanthe::pages::embedded
