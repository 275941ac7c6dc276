#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <atomic>
#include <boost/asio/thread_pool.hpp>

namespace brovanthe {

// A WebSocket that did not read what it was pushed leaves the views queued for it freed in the
// arenas of the threads that wrote them, where the C library keeps them: after such clients go,
// the gateway hands that memory back to the system. A burst of ends makes one return, run on a
// blocking worker since it walks every arena under its lock.
class FreedMemoryReturn {
 public:
  void after_websocket_end(boost::asio::thread_pool& workers);

 private:
  std::atomic<bool> pending_ = false;
};

}  // namespace brovanthe
