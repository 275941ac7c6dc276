#pragma once

#include <memory>

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/core/gateway_state.h"

namespace brovanthe {

// GET /api/sessions: every session of the registry, ended ones included until
// closed. The list is written once for every asker until a session is added,
// closed or changed: copying each session's fields and writing them again for
// every poll of an unchanged list was most of the request's own work. Copies
// share one cache; one instance serves one registry.
class SessionListReply {
 public:
  SessionListReply();

  GatewayResponse operator()(const GatewayRequest& request, const GatewayState& state) const;
  // Whether the list as it is now is written already. Writing it anew means
  // each busy session's output text, drawn first: milliseconds.
  bool ready(const GatewayState& state) const;

 private:
  class Cache;
  std::shared_ptr<Cache> cache_;
};

}  // namespace brovanthe
