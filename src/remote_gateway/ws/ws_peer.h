#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <string_view>

#include "platform/stop_flag.h"
#include "remote_gateway/core/gateway_state.h"
#include "remote_gateway/core/ws_reply.h"
#include "terminal_core/sessions/client_message_handler.h"

namespace brovanthe {

// Answers for one /ws peer, made once its handshake has settled whether the
// peer takes compressed replies. Holds the connection's one handler with the
// /ws rules: snapshots in this peer's form (the cached `terminal` message
// text, compressed for a peer that agreed), resizes acknowledged, and the
// desktop told of each created session, watches kept by `watches`. `state`,
// `blocking_pool`, `stopping` and `watches` must outlive it.
class WsPeer {
 public:
  WsPeer(GatewayState& state, WsPeerCompression compression, boost::asio::thread_pool& blocking_pool,
         const platform::StopFlag& stopping, ViewWatches& watches);

  // The `workspace` message a connection opens with.
  WsReply greeting() const;

  // The one reply to one text message: the message's result, or an `error`
  // with the reader's text or the failed operation's outermost message. The
  // I/O thread only waits for work that may block: it runs on the blocking
  // pool, input on its session's input queue, and once shutdown has begun,
  // work still queued for the pool is answered, not run.
  boost::asio::awaitable<WsReply> answer(std::string_view text) const;

 private:
  // Runs the operation on the calling thread.
  WsReply answer_here(WsClientMessage message) const;
  WsReply reply(const WsServerMessage& message) const;
  WsReply handled_reply(ClientReply handled) const;

  GatewayState& state_;
  WsPeerCompression compression_;
  boost::asio::thread_pool& blocking_pool_;
  const platform::StopFlag& stopping_;
  ClientMessageHandler handler_;
};

}  // namespace brovanthe
