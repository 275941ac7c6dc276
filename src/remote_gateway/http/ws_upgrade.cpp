/*
 * Checks the headers of a WebSocket handshake one after another and answers the first that fails
 * with a 4xx and its reason. An empty 101 means that every check passed; the upgrade itself is not
 * done here.
 */
#include "remote_gateway/http/ws_upgrade.h"

#include <string_view>

#include "base/ascii_text.h"

namespace brovanthe {
namespace {

// Whether the comma-separated header value holds `token`, in any letter case.
bool header_has_token(const GatewayRequest& request, std::string_view name, std::string_view token) {
  const auto value = request.header(name);
  if (!value) return false;
  std::string_view rest = *value;
  while (true) {
    // "keep-alive, Upgrade" is compared as "keep-alive" and then "Upgrade"; without a further
    // comma, substr() takes all that is left.
    const auto comma = rest.find(',');
    if (equals_ignoring_ascii_case(trim_blanks(rest.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

GatewayResponse refusal(unsigned status, const char* reason) {
  return GatewayResponse::plain_text(status, reason);
}

}  // namespace

GatewayResponse ws_handler(const GatewayRequest& request, const GatewayState&) {
  // The router looks HEAD up as GET, so a HEAD request can get past it and is refused here.
  if (request.method != "GET") return refusal(405, "Request method must be `GET`");
  if (!header_has_token(request, "Connection", "upgrade")) {
    return refusal(400, "Connection header did not include 'upgrade'");
  }
  if (!header_has_token(request, "Upgrade", "websocket")) {
    return refusal(400, "`Upgrade` header did not include 'websocket'");
  }
  const auto version = request.header("Sec-WebSocket-Version");
  // The whole value must be "13"; unlike the two headers above, it is not searched as a list.
  if (!version || trim_blanks(*version) != "13") {
    return refusal(400, "`Sec-WebSocket-Version` header did not include '13'");
  }
  // Just the key's presence is tested, not its form.
  if (!request.header("Sec-WebSocket-Key")) return refusal(400, "`Sec-WebSocket-Key` header missing");
  return GatewayResponse::empty(101);
}

GatewayResponse ws_not_upgradable() {
  return refusal(426, "WebSocket request couldn't be upgraded since no upgrade state was present");
}

}  // namespace brovanthe
