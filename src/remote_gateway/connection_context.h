#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>

#include "platform/stop_flag.h"
#include "remote_gateway/connection_tracker.h"
#include "remote_gateway/core/gateway_limits.h"
#include "remote_gateway/freed_memory_return.h"
#include "remote_gateway/http/joined_requests.h"
#include "remote_gateway/http/request_pipeline.h"
#include "remote_gateway/pushers/render_turns.h"

namespace brovanthe {

// What every connection of one gateway shares: an upgraded one keeps only its WebSocket part
// (WsSessionContext).
struct ConnectionContext {
  const RequestPipeline& pipeline;
  ConnectionTracker& tracker;
  boost::asio::thread_pool& blocking_pool;
  JoinedRequests& joined;
  const GatewayLimits& limits;
  // Counted up by the accepting side, down when a connection ends.
  std::atomic<std::size_t>& open_connections;
  // Raised once shutdown has begun (the tracker's).
  const platform::StopFlag& stopping;
  FreedMemoryReturn& freed_memory;
  RenderTurns& render_turns;
};

}  // namespace brovanthe
