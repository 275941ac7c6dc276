#include "remote_gateway/ws_view_pusher.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <string>
#include <utility>

#include "protocol/terminal_view_changes.h"
#include "remote_gateway/message_deflate.h"
#include "remote_gateway/terminal_reply_text.h"
#include "terminal_core/session_views.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

}  // namespace

WsViewPusher::WsViewPusher(asio::any_io_executor executor, TerminalRegistry registry,
                           WsPeerCompression compression, asio::thread_pool& blocking_pool)
    : executor_(executor),
      registry_(std::move(registry)),
      compression_(compression),
      blocking_pool_(blocking_pool),
      wake_(executor, asio::steady_timer::time_point::max()),
      pace_(executor) {}

bool WsViewPusher::watch(const SessionId& id, const ReplyWindow& window) {
  auto found = watched_.find(id);
  if (found == watched_.end()) {
    auto listening = registry_.listen_for_changes(id, [pusher = weak_from_this(), executor = executor_, id] {
      asio::post(executor, [pusher, id] {
        if (auto alive = pusher.lock()) alive->mark_due(id);
      });
    });
    if (!listening) return false;
    found = watched_.emplace(id, Watched{window, std::move(*listening), nullptr}).first;
  } else {
    // What was sent stays the base: a window moved needs only the lines new to it.
    found->second.window = window;
    found->second.asked = true;
  }
  mark_due(id);
  return true;
}

void WsViewPusher::unwatch(const SessionId& id) {
  watched_.erase(id);
  due_.erase(id);
}

void WsViewPusher::mark_due(const SessionId& id) {
  if (stopped_ || !watched_.contains(id)) return;
  due_.insert(id);
  wake_.cancel();
}

void WsViewPusher::stop() {
  stopped_ = true;
  wake_.cancel();
  pace_.cancel();
}

asio::awaitable<void> WsViewPusher::run(Send send) {
  const auto self = shared_from_this();
  auto last_push = std::chrono::steady_clock::time_point{};
  while (!stopped_) {
    if (due_.empty()) {
      co_await wake_.async_wait(kAwait);
      continue;
    }
    const auto next_push = last_push + kPushInterval;
    if (std::chrono::steady_clock::now() < next_push) {
      pace_.expires_at(next_push);
      co_await pace_.async_wait(kAwait);
      continue;
    }
    last_push = std::chrono::steady_clock::now();
    for (const SessionId& id : std::exchange(due_, {})) {
      if (stopped_) co_return;
      auto frame = co_await next_frame(id);
      if (frame && !co_await send(std::move(*frame))) co_return;
    }
  }
}

asio::awaitable<std::optional<WsReply>> WsViewPusher::next_frame(const SessionId& id) {
  const auto found = watched_.find(id);
  if (found == watched_.end()) co_return std::nullopt;
  const ReplyWindow window = found->second.window;
  const bool deflated = compression_ == WsPeerCompression::deflate;
  const ReplyWriter form = deflated ? &deflated_view_message_text : &view_message_text;
  std::optional<RenderedReply> rendered;
  if (SessionViews::is_cached_window(window.start_line, window.line_count)) {
    // Cut from the session's cached render: no wait on its emulator.
    rendered = registry_.rendered_reply(id, window, form);
  } else {
    rendered = co_await asio::co_spawn(
        blocking_pool_,
        [&]() -> asio::awaitable<std::optional<RenderedReply>> {
          co_return registry_.rendered_reply(id, window, form);
        },
        asio::use_awaitable);
  }
  // The peer may have changed its watches meanwhile.
  const auto watched = watched_.find(id);
  if (watched == watched_.end()) co_return std::nullopt;
  if (!rendered) {
    // The session has closed; the peer learns so from its workspace.
    watched_.erase(watched);
    co_return std::nullopt;
  }
  auto& sent = watched->second.sent;
  const bool asked = std::exchange(watched->second.asked, false);
  if (sent == rendered->render && !asked) co_return std::nullopt;
  const WsReply whole{rendered->bytes, deflated};
  std::optional<WsReply> frame = whole;
  if (sent) {
    const auto changes = terminal_view_changes(*sent, *rendered->render);
    if (!changes) {
      if (!asked) frame.reset();
    } else {
      // Compressed however small, as the whole is: the two are weighed as sent.
      std::string text = view_changes_message_text(*changes);
      WsReply part{std::make_shared<const std::string>(deflated ? deflate_message(text) : std::move(text)),
                   deflated};
      if (part.bytes->size() < whole.bytes->size()) frame = std::move(part);
    }
  }
  sent = rendered->render;
  co_return frame;
}

}  // namespace brovanthe
