#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/thread_pool.hpp>

#include "platform/stop_flag.h"
#include "remote_gateway/core/gateway_limits.h"
#include "remote_gateway/pushers/render_turns.h"

namespace brovanthe {

// What a WebSocket session takes of its gateway: the peer's timeouts, the workers of its blocking
// work, the turns its watched windows' renders wait in, and whether shutdown has begun (the
// tracker's).
struct WsSessionContext {
  const GatewayLimits& limits;
  boost::asio::thread_pool& blocking_pool;
  RenderTurns& render_turns;
  const platform::StopFlag& stopping;
};

}  // namespace brovanthe
