#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "protocol/ws_client_message.h"
#include "terminal_core/sessions/client_message_handler.h"

namespace brovanthe {

// Hands an `input` message to `messages`, which queues it as the session's
// input, and awaits the reply without holding a thread. Until the reply is
// in, the write counts as work of `pool`, so joining the pool waits for it
// (bounded by the pty writer's stall limit, and cut short by the program's
// close) and the awaiting coroutine is never resumed after its runtime is gone.
boost::asio::awaitable<ClientReply> answer_queued_input(const ClientMessageHandler& messages,
                                                        WsClientMessage input,
                                                        boost::asio::thread_pool& pool);

}  // namespace brovanthe
