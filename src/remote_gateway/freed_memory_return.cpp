/*
 * Passes one claimed cleanup from an atomic flag to a timer and on to a worker; ends that arrive
 * while the flag is set add nothing.
 */
#include "remote_gateway/freed_memory_return.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "platform/free_memory.h"

namespace brovanthe {

void FreedMemoryReturn::after_websocket_end(const boost::asio::any_io_executor& timers,
                                            boost::asio::thread_pool& workers) {
  if (pending_.exchange(true)) return;
  // A run started 300 ms ago leaves 700 ms to wait; after 5 s the sum is negative and becomes
  // zero.
  const auto wait = std::max(Clock::duration::zero(), last_started_.load() + kSpacing - Clock::now());
  auto timer = std::make_shared<boost::asio::steady_timer>(timers, wait);
  // The handler holds the timer's shared_ptr, since destroying the timer would cancel the wait.
  timer->async_wait([this, timer, &workers](const boost::system::error_code& error) {
    if (error) {
      pending_ = false;
      return;
    }
    boost::asio::post(workers, [this] {
      // Cleared first: an end while the return runs asks for another, for what it freed.
      pending_ = false;
      last_started_ = Clock::now();
      registry_.view_budget()->let_go_of_unheld();
      platform::return_free_memory();
    });
  });
}

}  // namespace brovanthe
