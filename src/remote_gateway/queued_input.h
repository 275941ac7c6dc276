#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <string>

#include "base/result.h"
#include "shared/protocol/session_id.h"
#include "terminal_core/terminal_registry.h"

namespace brovanthe {

// Queues `bytes` as the session's input and awaits the write's outcome
// without holding a thread. Until the outcome is in, the write counts as
// work of `pool`, so joining the pool waits for it (bounded by the pty
// writer's stall limit) and the awaiting coroutine is never resumed after its
// runtime is gone.
boost::asio::awaitable<Result<void>> write_queued_input(TerminalRegistry& registry, const SessionId& id,
                                                        std::string bytes, boost::asio::thread_pool& pool);

}  // namespace brovanthe
