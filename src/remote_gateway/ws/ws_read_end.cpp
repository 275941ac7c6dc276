/*
 * Sorts the error that ended a WebSocket read into one of three causes, which the session's log
 * turns into a debug, warning or error line.
 */
#include "remote_gateway/ws/ws_read_end.h"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace brovanthe {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

}  // namespace

WsReadEnd ws_read_end(const boost::system::error_code& error) {
  if (error == websocket::error::closed || error == asio::error::eof ||
      error == asio::error::connection_reset || error == asio::error::not_connected ||
      error == asio::error::broken_pipe || error == asio::error::connection_aborted ||
      error == asio::error::operation_aborted || error == beast::error::timeout) {
    // Closing our own socket, as when a pushed frame misses its deadline, aborts the pending read
    // and lands here too.
    return WsReadEnd::peer_left;
  }
  // The condition matches a whole family of Beast's frame and handshake errors; the size limit is
  // outside it, so it is named.
  if (error == websocket::condition::protocol_violation || error == websocket::error::message_too_big) {
    return WsReadEnd::peer_fault;
  }
  return WsReadEnd::gateway_fault;
}

}  // namespace brovanthe
