#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brovanthe::pages {

// A page reply as the gateway sends it: status, headers (Content-Type included) and body.
struct PageResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// GET / and GET /control: the control page with the client logo and, just before "</head>", a script
// that hands it the locale that `locale_setting` names and the UI texts. Nothing of the request is read.
PageResponse serve_control_page(std::optional<std::string_view> locale_setting);

// GET /desktop: the desktop page as the window gets it, with an empty gateway base so that a
// browser tab talks to the origin it was loaded from.
PageResponse serve_desktop_page(std::optional<std::string_view> locale_setting);

}  // namespace brovanthe::pages
