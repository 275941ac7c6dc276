/*
 * Builds the text shown when the program serves without a window: the local page addresses, those
 * for other devices when the pairing link names a different origin, and how to stop.
 */
#include "shell/web_main/no_display_notice.h"

#include <boost/url/parse.hpp>

namespace brovanthe {
namespace {

// "scheme://authority" of the pairing link, or empty when it has none.
std::string pairing_origin(const GatewayInfo& info) {
  const auto url = boost::urls::parse_uri(info.pairing.pairing_url);
  // A link that does not parse as an absolute URI counts as having no origin, which drops the
  // second block.
  if (!url || !url->has_authority()) return {};
  return std::string(url->scheme()) + "://" + std::string(url->encoded_authority());
}

}  // namespace

std::string no_display_notice(const DesktopAddress& address, const GatewayInfo& info) {
  const std::string& local = address.gateway_origin;
  std::string text = "No display: serving without a window. Open the pages in a browser:\n";
  text += "  desktop page  " + local + "/desktop\n";
  text += "  control page  " + local + "/control\n";
  const std::string other = pairing_origin(info);
  if (!other.empty() && other != local) {
    text += "From other devices:\n";
    text += "  desktop page  " + other + "/desktop\n";
    text += "  control page  " + other + "/control\n";
  }
  text += "Stop with Ctrl+C.\n";
  return text;
}

}  // namespace brovanthe
