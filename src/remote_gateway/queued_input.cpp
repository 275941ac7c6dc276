#include "remote_gateway/queued_input.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <utility>

namespace brovanthe {

namespace asio = boost::asio;

asio::awaitable<Result<void>> write_queued_input(TerminalRegistry& registry, const SessionId& id,
                                                 std::string bytes, asio::thread_pool& pool) {
  auto initiate = [&registry, &id, &pool](auto handler, std::string bytes) {
    using Handler = decltype(handler);
    // The queue's callback must be copyable; the handler is not.
    auto shared_handler = std::make_shared<Handler>(std::move(handler));
    auto pending = asio::make_work_guard(pool);
    registry.submit_input(id, std::move(bytes), [shared_handler, pending](Result<void> written) mutable {
      auto executor = asio::get_associated_executor(*shared_handler);
      // The handler moves into the post, so it is never destroyed on the queue's thread.
      asio::post(executor, [handler = std::move(shared_handler), written = std::move(written)]() mutable {
        (*handler)(std::move(written));
      });
      pending.reset();
    });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Result<void>)>(
      initiate, asio::use_awaitable, std::move(bytes));
}

}  // namespace brovanthe
