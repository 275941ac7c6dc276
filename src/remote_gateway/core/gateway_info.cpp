/*
 * Builds the gateway's info from its configuration and a pairing offer made anew on each call, so
 * two calls carry different device ids.
 */
#include "remote_gateway/core/gateway_info.h"

#include <utility>

#include "remote_gateway/core/gateway_base_url.h"

namespace brovanthe {

GatewayInfo build_gateway_info(const GatewayConfig& config, const PairingManager& pairing,
                               std::string instance_id) {
  // Made first, as both the link and its token are built from this binding's id.
  const DeviceBinding binding = pairing.new_binding("phone");
  return {.listen = config.listen.to_string(),
          .public_url = config.public_base_url,
          .pairing = pairing.issue_pairing(gateway_base_url(config, pairing.lan_probe()), binding),
          .remote_enabled = config.allow_remote,
          .active_controllers = 0,
          .instance_id = std::move(instance_id)};
}

}  // namespace brovanthe
