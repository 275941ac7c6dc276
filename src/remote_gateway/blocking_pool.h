#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/thread_pool.hpp>
#include <cstddef>

#include "remote_gateway/http/joined_requests.h"
#include "remote_gateway/pushers/render_turns.h"

namespace brovanthe {

// The workers of the gateway's blocking routes, with the requests joined to runs on them. The
// gateway thread joins the workers before its runtime goes away (a joined request's answer is
// handed to that runtime); the joins are declared first so that they outlive the workers on
// every other path too.
struct BlockingPool {
  explicit BlockingPool(std::size_t threads) : workers(threads) {}

  JoinedRequests joined;
  // The watched windows' renders that take workers at once.
  RenderTurns render_turns;
  boost::asio::thread_pool workers;
};

}  // namespace brovanthe
