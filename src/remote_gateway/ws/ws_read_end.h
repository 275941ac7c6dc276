#pragma once

#include <boost/system/error_code.hpp>

namespace brovanthe {

// Whose doing the end of a WebSocket session's read was, for the log.
enum class WsReadEnd {
  // The ordinary ways a peer goes away: a close frame, end of stream, a reset,
  // a socket no longer connected or a broken pipe (a closed tab), no answer to
  // pings (a dropped network), the read given up as the runtime stops.
  peer_left,
  // The peer sent what the protocol does not allow, or a message over the limit.
  peer_fault,
  // Anything else: a fault of ours.
  gateway_fault,
};

WsReadEnd ws_read_end(const boost::system::error_code& error);

}  // namespace brovanthe
