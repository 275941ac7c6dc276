#include "platform/desktop/system_browser.h"

#include <gio/gio.h>

#include "base/ascii_text.h"

namespace brovanthe::platform {

bool is_web_link(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = ascii_lowercase(uri.substr(0, colon));
  return scheme == "http" || scheme == "https";
}

void open_in_system_browser(const std::string& uri) {
  if (!is_web_link(uri)) return;
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error != nullptr) g_error_free(error);
}

}  // namespace brovanthe::platform
