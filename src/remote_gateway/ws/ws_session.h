#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <cstddef>
#include <functional>
#include <vector>

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_state.h"
#include "remote_gateway/ws/ws_session_context.h"

namespace brovanthe {

// The largest message a /ws client may send: a 5 MiB image in base64 fits.
inline constexpr std::size_t kMaxWsMessageBytes = 64 * 1024 * 1024;

// Completes the WebSocket handshake for `upgrade` (already checked by
// ws_handler), with `headers` added to the 101 answer, then serves the
// session: one `workspace` message, then exactly one reply per text message,
// in order. Ends with the connection; only a receive error of ours is logged
// as an error (ws_read_end). Work that may block runs on the blocking pool
// (input waits as its work), never on the I/O thread. A write that waits on
// the peer past the peer timeout, or a peer that answers no ping within the
// idle timeout, ends the connection.
// The session hands `stop_with` what shutdown must do to end it: a close frame
// "going away" (1001), and a moment for the peer's answer.
boost::asio::awaitable<void> ws_session(boost::asio::ip::tcp::socket socket,
                                        boost::beast::http::request<boost::beast::http::empty_body> upgrade,
                                        std::vector<HttpHeader> headers, GatewayState state,
                                        const WsSessionContext& context,
                                        const std::function<void(std::function<void()>)>& stop_with);

}  // namespace brovanthe
