#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <atomic>
#include <boost/asio/thread_pool.hpp>

#include "terminal_core/sessions/terminal_registry.h"

namespace brovanthe {

// What a WebSocket client leaves behind, handed back once it has gone: the views, replies and
// changes the sessions' caches kept that no remaining watch holds as its base, and then the
// memory freed in the arenas of the threads that wrote them, where the C library would keep it.
// A burst of ends makes one return, run on a blocking worker since it walks every arena under its
// lock.
class FreedMemoryReturn {
 public:
  explicit FreedMemoryReturn(TerminalRegistry registry) : registry_(std::move(registry)) {}

  void after_websocket_end(boost::asio::thread_pool& workers);

 private:
  TerminalRegistry registry_;
  std::atomic<bool> pending_ = false;
};

}  // namespace brovanthe
