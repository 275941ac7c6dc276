#include "remote_gateway/io_context_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/thread_time_slice.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;

// An I/O thread answers in bursts of tens of microseconds. With the usual
// slice of a few milliseconds, the client it wakes with an answer may take its
// processor mid-burst, and every other connection of the thread waits that
// slice out; a short slice keeps the thread on and lets it in sooner when it wakes.
constexpr auto kIoThreadSlice = std::chrono::microseconds(100);

void run_until_stopped(asio::io_context& context) {
  (void)platform::request_time_slice(kIoThreadSlice);
  while (true) {
    try {
      context.run();
      return;
    } catch (const std::exception& error) {
      logger_for(log_targets::kRemoteGateway)->error("gateway worker failed: {}", error.what());
    }
  }
}

}  // namespace

IoContextPool::IoContextPool(std::size_t threads) {
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
    // The hint tells Asio that one thread runs the context.
    contexts_.push_back(std::make_unique<asio::io_context>(1));
    idle_guards_.push_back(asio::make_work_guard(*contexts_.back()));
  }
}

asio::io_context& IoContextPool::next() {
  auto& context = *contexts_[next_];
  next_ = (next_ + 1) % contexts_.size();
  return context;
}

void IoContextPool::run() {
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < contexts_.size(); ++i) {
    workers.emplace_back([&context = *contexts_[i]] { run_until_stopped(context); });
  }
  run_until_stopped(first());
  for (auto& worker : workers) worker.join();
}

void IoContextPool::stop() {
  for (auto& context : contexts_) context->stop();
}

}  // namespace brovanthe
