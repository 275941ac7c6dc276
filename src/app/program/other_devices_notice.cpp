/*
 * Takes the origin that other devices use from the pairing link and lists the two pages under it.
 */
#include "app/program/other_devices_notice.h"

#include <boost/url/parse.hpp>

namespace brovanthe {
namespace {

// "scheme://authority" of the pairing link, or empty when it has none.
std::string pairing_origin(const GatewayInfo& info) {
  const auto url = boost::urls::parse_uri(info.pairing.pairing_url);
  if (!url || !url->has_authority()) return {};
  // Path and query are left out and a written port stays, so that the page paths can be appended
  // directly.
  return std::string(url->scheme()) + "://" + std::string(url->encoded_authority());
}

}  // namespace

std::string other_devices_notice(const DesktopAddress& address, const GatewayInfo& info) {
  const std::string other = pairing_origin(info);
  if (other.empty() || other == address.gateway_origin) return {};
  std::string text = "From other devices:\n";
  text += "  desktop page  " + other + "/desktop\n";
  text += "  control page  " + other + "/control\n";
  return text;
}

}  // namespace brovanthe
