/*
 * Answers the messages of one WebSocket peer. Text is parsed, then work_place_of picks where it
 * runs: at once on the calling thread, on the blocking pool, or through the session's input queue.
 * All three paths go through one shared handler, and its replies become frames in handled_reply.
 * Text that does not parse gets an error reply and never reaches the handler.
 */
#include "remote_gateway/ws/ws_peer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "remote_gateway/core/terminal_reply_text.h"
#include "remote_gateway/ws/queued_input.h"
#include "remote_gateway/ws/ws_work_place.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
using Server = WsServerMessage;

// Keeps a bare pointer to `watches`, which must therefore outlive the handler given these rules.
// The session_created hook is set only when the desktop has a history, and holds its own copy of
// that handle.
ClientRules ws_rules(const GatewayState& state, WsPeerCompression compression, ViewWatches& watches) {
  ClientRules rules;
  rules.watches = &watches;
  // Compressed however small: the cached form serves every such peer.
  rules.snapshot_form =
      compression == WsPeerCompression::deflate ? &deflated_terminal_message_text : &terminal_message_text;
  if (state.desktop.history) {
    rules.session_created = [desktop = state.desktop.history](const SessionInfo& session) {
      desktop->session_created(session);
    };
  }
  rules.data_folder = state.data_folder;
  return rules;
}

}  // namespace

WsPeer::WsPeer(GatewayState& state, WsPeerCompression compression, asio::thread_pool& blocking_pool,
               const platform::StopFlag& stopping, ViewWatches& watches)
    : state_(state),
      compression_(compression),
      blocking_pool_(blocking_pool),
      stopping_(stopping),
      handler_(*state.workspace, ws_rules(state, compression, watches)) {}

WsReply WsPeer::greeting() const { return reply({Server::Workspace{state_.workspace->view()}}); }

asio::awaitable<WsReply> WsPeer::answer(std::string_view text) const {
  auto read = WsClientMessage::deserialize(text);
  if (!read) co_return reply({Server::Error{read.error().text()}});
  WsClientMessage& message = read.value();
  switch (work_place_of(message)) {
    case WsWorkPlace::io_thread:
      co_return answer_here(std::move(message));
    case WsWorkPlace::blocking_pool:
      // The lambda borrows `message` and `this`; awaiting it here keeps this coroutine's frame,
      // and so the message, in place until the pool is done.
      co_return co_await asio::co_spawn(
          blocking_pool_,
          [&]() -> asio::awaitable<WsReply> {
            // As for HTTP: work still queued when shutdown begins is answered, not run.
            if (stopping_.raised()) co_return reply({Server::Error{"the program is closing"}});
            co_return answer_here(std::move(message));
          },
          asio::use_awaitable);
    // The outcome of a queued write may come after handle() returns, which answer_here would
    // report as no reply, so this path awaits it.
    case WsWorkPlace::input_queue:
      co_return handled_reply(co_await answer_queued_input(handler_, std::move(message), blocking_pool_));
  }
}

WsReply WsPeer::answer_here(WsClientMessage message) const {
  // A reply given later, from another thread, lands here and is dropped: never in a dead frame.
  struct Made {
    std::mutex lock;
    std::optional<ClientReply> reply;
  };
  auto made = std::make_shared<Made>();
  handler_.handle(std::move(message), [made](ClientReply value) {
    std::lock_guard lock(made->lock);
    made->reply = std::move(value);
  });
  // A sink called during handle() has released the lock by now. The lock matters for one called
  // from another thread at this very moment.
  std::lock_guard lock(made->lock);
  if (!made->reply) return reply({Server::Error{"the message got no reply"}});
  return handled_reply(std::move(*made->reply));
}

WsReply WsPeer::reply(const WsServerMessage& message) const {
  return reply_for(compression_, reply_text(message));
}

WsReply WsPeer::handled_reply(ClientReply handled) const {
  // Snapshot bytes were already written in the form ws_rules chose, so they skip reply_for. The
  // flag must follow the same compression test, or the frame would be labelled wrongly.
  if (auto* snapshot = std::get_if<ReplyBytes>(&handled)) {
    return {std::move(*snapshot), compression_ == WsPeerCompression::deflate};
  }
  return reply(std::get<WsServerMessage>(handled));
}

}  // namespace brovanthe
