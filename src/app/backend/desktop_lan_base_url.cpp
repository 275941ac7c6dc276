/*
 * Looks at the configured address first and calls the probe only when that is missing or blank; a
 * configured address is returned without its form being checked.
 */
#include "app/backend/desktop_lan_base_url.h"

#include <fmt/format.h>

#include "base/utf8_text.h"

namespace brovanthe {

std::string desktop_lan_base_url(const GatewayConfig& gateway, const platform::LanProbe& lan_probe) {
  if (gateway.public_base_url) {
    const std::string_view configured = trim_white_space(*gateway.public_base_url);
    if (!configured.empty()) return std::string(configured);
  }
  return fmt::format("http://{}:{}", lan_probe().value_or("127.0.0.1"), gateway.listen.port);
}

}  // namespace brovanthe
