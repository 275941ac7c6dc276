#include "app/backend/desktop_lan_base_url.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

constexpr std::uint16_t kDefaultPort = 48080;

std::uint16_t listen_port(std::string_view listen) {
  const auto colon = listen.find(':');
  if (colon == std::string_view::npos) return kDefaultPort;
  std::string_view digits = listen.substr(colon + 1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return kDefaultPort;
  return port;
}

}  // namespace

std::string desktop_lan_base_url(const GatewayConfig& gateway, const platform::LanProbe& lan_probe) {
  if (gateway.public_base_url) {
    const std::string_view configured = trim_white_space(*gateway.public_base_url);
    if (!configured.empty()) return std::string(configured);
  }
  return fmt::format("http://{}:{}", lan_probe().value_or("127.0.0.1"), listen_port(gateway.listen));
}

}  // namespace brovanthe
