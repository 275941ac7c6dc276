#include "remote_gateway/ws/ws_read_end.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace brovanthe {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

// Some of these a real peer causes only by chance of timing (a reset that lands while the
// gateway answers a close frame): the table names each.
TEST(WsReadEndTest, TellsAPeerThatLeftFromAFaultOfThePeersOrOurs) {
  struct Case {
    boost::system::error_code error;
    WsReadEnd end;
  };
  const Case cases[] = {
      {websocket::error::closed, WsReadEnd::peer_left},
      {asio::error::eof, WsReadEnd::peer_left},
      {asio::error::connection_reset, WsReadEnd::peer_left},
      {asio::error::not_connected, WsReadEnd::peer_left},
      {asio::error::broken_pipe, WsReadEnd::peer_left},
      {asio::error::connection_aborted, WsReadEnd::peer_left},
      {asio::error::operation_aborted, WsReadEnd::peer_left},
      {boost::beast::error::timeout, WsReadEnd::peer_left},
      {websocket::error::bad_frame_payload, WsReadEnd::peer_fault},
      {websocket::error::bad_opcode, WsReadEnd::peer_fault},
      {websocket::error::bad_unmasked_frame, WsReadEnd::peer_fault},
      {websocket::error::message_too_big, WsReadEnd::peer_fault},
      {asio::error::bad_descriptor, WsReadEnd::gateway_fault},
      {asio::error::no_memory, WsReadEnd::gateway_fault},
      {websocket::error::buffer_overflow, WsReadEnd::gateway_fault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ws_read_end(c.error), c.end) << c.error.message();
  }
}

}  // namespace
}  // namespace brovanthe
