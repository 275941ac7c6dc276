#pragma once

#include <chrono>
#include <cstddef>

namespace brovanthe {

struct GatewayLimits {
  std::size_t io_threads = 0;  // 0: one per processor
  std::size_t blocking_threads = 8;
  // A read or write that waits this long on the peer closes the connection,
  // so idle or stalled clients cannot pile up connections for good.
  std::chrono::milliseconds peer_timeout = std::chrono::seconds(60);
  // A WebSocket peer silent for half this long is pinged, and dropped when the
  // rest passes without an answer. Far above the longest message handler (a
  // pty write gives up after 10 s): a connection busy in a handler reads no pong.
  std::chrono::milliseconds websocket_idle_timeout = std::chrono::minutes(2);
  // Connections (HTTP and WebSocket) beyond this many: the one that has waited
  // longest for a request head is closed to make room, or, when none waits,
  // the new one as soon as it is accepted. 0: derived from the descriptor
  // limit at start, keeping room for the sessions' own descriptors.
  std::size_t max_connections = 0;
};

}  // namespace brovanthe
