#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "remote_gateway/connection_context.h"

namespace brovanthe {

// Serves one accepted connection, request after request, until the peer
// leaves, an answer closes it, or shutdown (or a full gateway making room)
// finds it waiting for a request. It joins the tracker when called, before its
// coroutine runs. The coroutine runs on the socket's executor, which must run
// one handler at a time (a context run by one thread, or a strand).
boost::asio::awaitable<void> serve_http_connection(boost::asio::ip::tcp::socket socket,
                                                   ConnectionContext context);

}  // namespace brovanthe
