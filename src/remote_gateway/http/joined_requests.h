#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "remote_gateway/core/gateway_response.h"

namespace brovanthe {

// Blocking requests of one key answered by one run. The first request of a key queues its run on
// the pool; every request of the key that comes while the run waits or runs joins it, and awaits
// its answer without a thread. The answer is handed to each of them (a copy) and the key is free
// again: a request that comes after is run anew. Until a request has its answer it counts as work
// of the pool, so joining the pool waits for it and the awaiting coroutine is never resumed after
// its runtime is gone. Thread-safe.
//
// For the gateway's blocking routes (RouteJoin), on the I/O threads: a joined request awaits without
// a worker. Code that may block its own thread while it waits uses JoinedCalls instead.
class JoinedRequests {
 public:
  // Runs on the pool; answers its own failures (RequestPipeline::answer).
  using Run = std::function<GatewayResponse()>;

  // The answer of the run of `key` under way, or of `run` queued on `pool` now.
  boost::asio::awaitable<GatewayResponse> answer(std::string key, boost::asio::thread_pool& pool, Run run);

  // How many requests await a run that another request of their key queued.
  std::size_t joined() const;

 private:
  using Delivery = std::function<void(const GatewayResponse&)>;

  // Runs on the pool: the key's run, then its answer to every request of the key.
  void run_and_deliver(const std::string& key, const Run& run);

  mutable std::mutex mutex_;
  // The requests awaiting each key's run, the first included.
  std::unordered_map<std::string, std::vector<Delivery>> waiting_;
};

}  // namespace brovanthe
