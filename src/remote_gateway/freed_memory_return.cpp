#include "remote_gateway/freed_memory_return.h"

#include <boost/asio/post.hpp>

#include "platform/free_memory.h"

namespace brovanthe {

void FreedMemoryReturn::after_websocket_end(boost::asio::thread_pool& workers) {
  if (pending_.exchange(true)) return;
  boost::asio::post(workers, [this] {
    // Cleared first: an end while the return runs asks for another, for what it freed.
    pending_ = false;
    registry_.view_budget()->let_go_of_unheld();
    platform::return_free_memory();
  });
}

}  // namespace brovanthe
