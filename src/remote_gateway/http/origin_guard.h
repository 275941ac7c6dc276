#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/gateway_config.h"
#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"

namespace brovanthe {

// Keeps web pages of other sites away from the API and the WebSocket. The
// gateway checks no credentials, so without this any page open in the user's
// browser could drive it, directly or through a DNS name rebound to it.
class OriginGuard {
 public:
  explicit OriginGuard(const GatewayConfig& config);

  // Whether requests to this path are checked: `/ws` and everything under `/api/`.
  static bool guards(std::string_view path);
  // The Host must be an IP literal, `localhost` or the host of `public_base_url`;
  // an Origin, when sent, must be the gateway's own (the request's Host under
  // http or https), that of `public_base_url`, or pass the pairing origin check.
  bool admits(const GatewayRequest& request) const;
  // 403 {"error":"origin not allowed"}.
  static GatewayResponse refusal();

 private:
  bool host_allowed(std::string_view host) const;
  bool origin_allowed(std::string_view origin, std::string_view host) const;

  std::optional<std::string> public_host_;
  std::optional<std::string> public_origin_;
  std::vector<OriginRule> rules_;
};

}  // namespace brovanthe
