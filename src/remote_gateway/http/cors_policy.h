#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/origin_rule.h"
#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"

namespace brovanthe {

// The `exact` texts of the rules in order, without those holding control
// characters other than the tab (they cannot be header values) and without
// "*", which is the wildcard and not an origin.
std::vector<std::string> cors_origin_values(const std::vector<OriginRule>& rules);

// The cross-origin policy in front of every route. It only adds headers and
// answers preflights; it never refuses a request.
class CorsPolicy {
 public:
  // The policy that the setting VELMORA_DESKTOP_CORS_ANY asks for: exactly "0"
  // lets `rules` decide, anything else (or none) allows every origin.
  static CorsPolicy from_setting(const std::optional<std::string>& any_origin_setting,
                                 const std::vector<OriginRule>& rules);
  static CorsPolicy allow_any();
  static CorsPolicy allow_listed(std::vector<std::string> origins);

  // The answer to an OPTIONS request, whatever its path.
  GatewayResponse preflight(const GatewayRequest& request) const;
  // Adds the allowed-origin and Vary headers to a routed answer.
  void decorate(const GatewayRequest& request, GatewayResponse& response) const;

 private:
  std::optional<std::string> allowed_origin(const GatewayRequest& request) const;

  bool any_origin_ = true;
  std::vector<std::string> origins_;
};

}  // namespace brovanthe
