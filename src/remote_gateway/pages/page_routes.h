#pragma once

#include <string>
#include <utility>
#include <vector>

namespace brovanthe::pages {

// A page reply as the gateway sends it: status, headers (Content-Type included) and body.
struct PageResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// GET / and GET /control: the control page with the client logo. Nothing of the request is read.
PageResponse serve_control_page();

// GET /desktop: the desktop page with the server logo and no boot script, so that a browser runs
// it on its own defaults.
PageResponse serve_desktop_page();

}  // namespace brovanthe::pages
