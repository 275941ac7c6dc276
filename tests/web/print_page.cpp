// Writes a served page to standard output, so the browser tests load exactly what the gateway serves.
#include <iostream>
#include <string_view>

#include "remote_gateway/pages/page_routes.h"

int main(int argc, char** argv) {
  const std::string_view which = argc > 1 ? argv[1] : "";
  if (which == "control") {
    std::cout << brovanthe::pages::serve_control_page().body;
  } else if (which == "desktop") {
    std::cout << brovanthe::pages::serve_desktop_page().body;
  } else {
    std::cerr << "usage: print_page control|desktop\n";
    return 2;
  }
  return std::cout.good() ? 0 : 1;
}
