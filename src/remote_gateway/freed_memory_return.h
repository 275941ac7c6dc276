#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>

#include "terminal_core/sessions/terminal_registry.h"

namespace brovanthe {

// What a WebSocket client leaves behind, handed back once it has gone: the views, replies and
// changes the sessions' caches kept that no remaining watch holds as its base, and then the
// memory freed in the arenas of the threads that wrote them, where the C library would keep it.
// A burst of ends makes one return, run on a blocking worker since it walks every arena under its
// lock; a storm of ends makes one every kSpacing, as each return hands back pages that the next
// allocations fault in again, and returns run back to back held the gateway's renders behind the
// kernel.
class FreedMemoryReturn {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSpacing{1000};

  explicit FreedMemoryReturn(TerminalRegistry registry) : registry_(std::move(registry)) {}

  // `timers` waits out the spacing: the gateway's own executor, which leaves the wait behind when
  // the gateway stops rather than holding the workers' join.
  void after_websocket_end(const boost::asio::any_io_executor& timers, boost::asio::thread_pool& workers);

 private:
  TerminalRegistry registry_;
  std::atomic<bool> pending_ = false;
  std::atomic<Clock::time_point> last_started_{};
};

}  // namespace brovanthe
