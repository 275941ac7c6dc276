#include "remote_gateway/ws/queued_input.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <utility>

namespace brovanthe {

namespace asio = boost::asio;

asio::awaitable<ClientReply> answer_queued_input(const ClientMessageHandler& messages, WsClientMessage input,
                                                 asio::thread_pool& pool) {
  auto initiate = [&messages, &pool](auto handler, WsClientMessage input) {
    using Handler = decltype(handler);
    // The reply's sink must be copyable; the handler is not.
    auto shared_handler = std::make_shared<Handler>(std::move(handler));
    auto pending = asio::make_work_guard(pool);
    messages.handle(std::move(input), [shared_handler, pending](ClientReply reply) mutable {
      auto executor = asio::get_associated_executor(*shared_handler);
      // The handler moves into the post, so it is never destroyed on the queue's thread.
      asio::post(executor, [handler = std::move(shared_handler), reply = std::move(reply)]() mutable {
        (*handler)(std::move(reply));
      });
      pending.reset();
    });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(ClientReply)>(
      initiate, asio::use_awaitable, std::move(input));
}

}  // namespace brovanthe
