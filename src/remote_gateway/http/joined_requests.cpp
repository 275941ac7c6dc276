/*
 * Lets requests with the same key share one run of the work. answer suspends its coroutine and
 * files a delivery under the key in waiting_; the first arrival also posts the run to the pool.
 * run_and_deliver then takes the whole list and hands the one response to each waiter through its
 * own executor. mutex_ guards waiting_.
 */
#include "remote_gateway/http/joined_requests.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <utility>

namespace brovanthe {

namespace asio = boost::asio;

asio::awaitable<GatewayResponse> JoinedRequests::answer(std::string key, asio::thread_pool& pool, Run run) {
  auto initiate = [this, &key, &pool](auto handler, Run run) {
    using Handler = decltype(handler);
    // A delivery must be copyable; the handler is not.
    auto shared_handler = std::make_shared<Handler>(std::move(handler));
    // Keeps the pool counted as having work until this delivery has posted its handler.
    auto pending = asio::make_work_guard(pool);
    Delivery delivery = [shared_handler, pending](const GatewayResponse& response) mutable {
      // Fetched before the post, whose lambda moves shared_handler away.
      auto executor = asio::get_associated_executor(*shared_handler);
      // The handler moves into the post, so it is never destroyed on the pool's thread.
      asio::post(executor, [handler = std::move(shared_handler), response]() mutable {
        (*handler)(std::move(response));
      });
      pending.reset();
    };
    std::unique_lock lock(mutex_);
    auto [entry, first] = waiting_.try_emplace(key);
    entry->second.push_back(std::move(delivery));
    lock.unlock();
    if (first) asio::post(pool, [this, key, run = std::move(run)] { run_and_deliver(key, run); });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(GatewayResponse)>(
      initiate, asio::use_awaitable, std::move(run));
}

std::size_t JoinedRequests::joined() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  // Three waiters on one key count as two joined. The subtraction cannot wrap, because a key is
  // inserted and given its first delivery under one lock.
  for (const auto& [key, deliveries] : waiting_) count += deliveries.size() - 1;
  return count;
}

void JoinedRequests::run_and_deliver(const std::string& key, const Run& run) {
  const GatewayResponse response = run();
  std::vector<Delivery> deliveries;
  {
    // Removing the entry before delivering means a later request with this key starts a fresh run,
    // while one arriving during run() still joins.
    std::lock_guard lock(mutex_);
    const auto entry = waiting_.find(key);
    deliveries = std::move(entry->second);
    waiting_.erase(entry);
  }
  for (Delivery& delivery : deliveries) delivery(response);
}

}  // namespace brovanthe
