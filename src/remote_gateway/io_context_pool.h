#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <vector>

namespace brovanthe {

// One single-threaded io_context per I/O thread. A connection stays on the
// context it is given, so its handlers run on one thread without a strand,
// and no wake-up crosses threads: a context shared by several threads passes
// every completion through one locked queue and wakes another thread for it,
// which shows as the answers' tail latency.
class IoContextPool {
 public:
  explicit IoContextPool(std::size_t threads);
  IoContextPool(const IoContextPool&) = delete;
  IoContextPool& operator=(const IoContextPool&) = delete;

  // Where the listener lives.
  boost::asio::io_context& first() { return *contexts_.front(); }
  // The context for the next connection, in turn. Called by the accepting side only.
  boost::asio::io_context& next();

  // Runs every context on a thread of its own (the calling thread runs the
  // first) until stop(). A handler's exception is logged and its thread goes on.
  void run();
  // Safe from any thread.
  void stop();

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  // Keep each context running while it has no connection.
  std::vector<WorkGuard> idle_guards_;
  std::size_t next_ = 0;
};

}  // namespace brovanthe
