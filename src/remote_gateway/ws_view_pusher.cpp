#include "remote_gateway/ws_view_pusher.h"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <string>
#include <utility>
#include <vector>

#include "protocol/terminal_view_changes.h"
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
      wake_(executor, asio::steady_timer::time_point::max()) {}

bool WsViewPusher::watch(const SessionId& id, const ReplyWindow& window) {
  auto found = watched_.find(id);
  if (found == watched_.end()) {
    auto listening = registry_.listen_for_changes(id, [pusher = weak_from_this(), executor = executor_, id] {
      asio::post(executor, [pusher, id] {
        if (auto alive = pusher.lock()) alive->mark_due(id);
      });
    });
    if (!listening) return false;
    found = watched_.emplace(id, Watched{window, std::move(*listening)}).first;
  } else {
    // What was sent stays the base: a window moved needs only the lines new to it.
    found->second.window = window;
    found->second.asked = true;
  }
  mark_due(id);
  // An answer goes before a push the budget holds.
  wake_.cancel();
  return true;
}

void WsViewPusher::unwatch(const SessionId& id) {
  watched_.erase(id);
  due_.erase(id);
}

void WsViewPusher::mark_due(const SessionId& id) {
  if (stopped_ || !watched_.contains(id)) return;
  // One already due is pushed as it is when its time comes: no need to wake.
  if (due_.insert(id).second) wake_.cancel();
}

void WsViewPusher::stop() {
  stopped_ = true;
  wake_.cancel();
}

PushBudget::Clock::time_point WsViewPusher::next_push_at(PushBudget::Clock::time_point last_push) const {
  auto at = PushBudget::Clock::time_point::max();
  for (const SessionId& id : due_) {
    const auto found = watched_.find(id);
    if (found == watched_.end()) continue;
    at = std::min(at, found->second.asked ? last_push : found->second.held_until);
  }
  return at == PushBudget::Clock::time_point::max() ? at : std::max(at, last_push + kPushInterval);
}

asio::awaitable<void> WsViewPusher::run(Send send) {
  const auto self = shared_from_this();
  auto last_push = PushBudget::Clock::time_point{};
  while (!stopped_) {
    const auto at = next_push_at(last_push);
    if (PushBudget::Clock::now() < at) {
      wake_.expires_at(at);
      co_await wake_.async_wait(kAwait);
      continue;
    }
    last_push = PushBudget::Clock::now();
    if (!co_await push_due(send)) co_return;
  }
}

asio::awaitable<bool> WsViewPusher::push_due(const Send& send) {
  std::vector<SessionId> ready;
  const auto now = PushBudget::Clock::now();
  for (const SessionId& id : due_) {
    const auto found = watched_.find(id);
    if (found == watched_.end() || found->second.asked || found->second.held_until <= now)
      ready.push_back(id);
  }
  for (const SessionId& id : ready) due_.erase(id);
  for (const SessionId& id : ready) {
    if (stopped_) co_return false;
    auto frame = co_await next_frame(id);
    const auto found = watched_.find(id);
    if (!frame || found == watched_.end()) continue;
    Watched& watched = found->second;
    const auto at = PushBudget::Clock::now();
    if (!watched.asked) {
      // Held, not queued: when the budget allows, the view is rendered as it is then.
      watched.held_until = watched.budget.ready_at(frame->cost, at);
      if (watched.held_until > at) {
        due_.insert(id);
        continue;
      }
    }
    // An answer the peer asked for is not a push: a page that moves its window
    // often must not leave the pushes owing.
    if (!std::exchange(watched.asked, false)) watched.budget.spend(frame->cost, at);
    watched.sent = std::move(frame->render);
    if (!co_await send(std::move(frame->reply))) co_return false;
  }
  co_return true;
}

asio::awaitable<std::optional<WsViewPusher::Frame>> WsViewPusher::next_frame(const SessionId& id) {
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
  // The peer may have changed its watches meanwhile: a window moved while it
  // was rendered is rendered again, so its answer is of the lines asked for.
  const auto watched = watched_.find(id);
  if (watched == watched_.end()) co_return std::nullopt;
  if (watched->second.window != window) {
    due_.insert(id);
    co_return std::nullopt;
  }
  if (!rendered) {
    // The session has closed; the peer learns so from its workspace.
    watched_.erase(watched);
    co_return std::nullopt;
  }
  const auto& sent = watched->second.sent;
  const bool asked = watched->second.asked;
  if (sent == rendered->render && !asked) co_return std::nullopt;
  const std::size_t whole_size = rendered->bytes->size();
  Frame frame{WsReply{rendered->bytes, deflated}, rendered->render, PushBudget::cost(whole_size, whole_size)};
  if (sent) {
    // Compressed however small, as the whole is: the two are weighed as sent.
    const ReplyBytes changes = registry_.changes_reply(
        id, sent, rendered->render, deflated ? &deflated_view_changes_text : &view_changes_message_between);
    if (!changes) {
      if (!asked) co_return std::nullopt;
    } else if (!changes->empty() && changes->size() < whole_size) {
      frame.cost = PushBudget::cost(changes->size(), whole_size);
      frame.reply = WsReply{changes, deflated};
    }
  }
  co_return frame;
}

}  // namespace brovanthe
