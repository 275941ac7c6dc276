#include "remote_gateway/pushers/ws_view_pusher.h"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <string>
#include <utility>
#include <vector>

#include "protocol/terminal_view_changes.h"
#include "remote_gateway/core/terminal_reply_text.h"
#include "terminal_core/sessions/watched_push.h"
#include "terminal_core/views/session_views.h"

namespace brovanthe {
namespace {

namespace asio = boost::asio;
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

// The lines a view of the window holds at most.
std::uint64_t window_lines(const ReplyWindow& window) {
  return std::min(window.line_count.value_or(SessionViews::kMaxWindowLines), SessionViews::kMaxWindowLines);
}

}  // namespace

WsViewPusher::WsViewPusher(asio::any_io_executor executor, TerminalRegistry registry,
                           WsPeerCompression compression, asio::thread_pool& blocking_pool,
                           RenderTurns& render_turns)
    : executor_(executor),
      registry_(std::move(registry)),
      compression_(compression),
      blocking_pool_(blocking_pool),
      render_turns_(render_turns),
      render_place_(std::make_shared<RenderTurns::Place>(executor)),
      schedule_(std::nullopt, registry_.view_budget()),
      wake_(executor, asio::steady_timer::time_point::max()) {}

bool WsViewPusher::watch(const SessionId& id, const ReplyWindow& window) {
  const PushKey key{{}, id};
  ChangeBell::Listening listening;
  if (!schedule_.watching(key)) {
    auto listens = registry_.listen_for_changes(id, [pusher = weak_from_this(), executor = executor_, id] {
      asio::post(executor, [pusher, id] {
        if (auto alive = pusher.lock()) alive->mark_due(id);
      });
    });
    if (!listens) return false;
    listening = std::move(*listens);
  }
  const auto before = schedule_.next_at(PushSchedule::Clock::now());
  schedule_.watch(key, window, std::move(listening), PushSchedule::Clock::now());
  wake_if_sooner(before);
  return true;
}

void WsViewPusher::unwatch(const SessionId& id) { schedule_.unwatch({{}, id}); }

void WsViewPusher::typed(const SessionId& id) { schedule_.typed(id); }

void WsViewPusher::mark_due(const SessionId& id) {
  if (stopped_) return;
  const auto before = schedule_.next_at(PushSchedule::Clock::now());
  schedule_.changed(id, PushSchedule::Clock::now());
  wake_if_sooner(before);
}

void WsViewPusher::wake_if_sooner(std::optional<PushSchedule::TimePoint> before) {
  const auto next = schedule_.next_at(PushSchedule::Clock::now());
  if (next && (!before || *next < *before)) wake_.cancel();
}

void WsViewPusher::stop() {
  stopped_ = true;
  wake_.cancel();
  render_place_->leave();
  // Now, not when the last frame under way lets go of this pusher: the caches then let go of what
  // only these watches held.
  schedule_.unwatch_all();
}

asio::awaitable<void> WsViewPusher::run(Send send) {
  const auto self = shared_from_this();
  while (!stopped_) {
    const auto at = schedule_.next_at(PushSchedule::Clock::now());
    if (!at || PushSchedule::Clock::now() < *at) {
      wake_.expires_at(at.value_or(PushSchedule::TimePoint::max()));
      co_await wake_.async_wait(kAwait);
      continue;
    }
    if (!co_await push_due(send)) co_return;
  }
}

asio::awaitable<bool> WsViewPusher::push_due(const Send& send) {
  for (const PushKey& key : schedule_.take_ready(PushSchedule::Clock::now())) {
    if (stopped_) co_return false;
    auto frame = co_await next_frame(key);
    if (frame && !co_await send(std::move(*frame))) co_return false;
  }
  co_return true;
}

asio::awaitable<std::optional<WsReply>> WsViewPusher::next_frame(const PushKey& key) {
  if (!schedule_.watching(key)) co_return std::nullopt;
  const ReplyWindow window = schedule_.window(key);
  const bool deflated = compression_ == WsPeerCompression::deflate;
  const ReplyWriter form = deflated ? &deflated_view_message_text : &view_message_text;
  std::optional<RenderedReply> rendered;
  if (SessionViews::is_cached_window(window.start_line, window.line_count)) {
    // Cut from the session's cached render: no wait on its emulator.
    rendered = registry_.rendered_reply(key.session, window, form);
  } else {
    // Asked in turn, holding nothing meanwhile: the connection may end, or the window move, first.
    const auto turn = co_await render_turns_.take(render_place_, window_lines(window));
    if (!turn || !schedule_.watching(key) || schedule_.window(key) != window) co_return std::nullopt;
    rendered = co_await asio::co_spawn(
        blocking_pool_,
        [&]() -> asio::awaitable<std::optional<RenderedReply>> {
          co_return registry_.rendered_reply(key.session, window, form);
        },
        asio::use_awaitable);
  }
  // The peer may have changed its watches meanwhile: a window moved while it
  // was rendered is due again, so its answer is of the lines asked for.
  if (!schedule_.watching(key) || schedule_.window(key) != window) co_return std::nullopt;
  if (!rendered) {
    // The session has closed; the peer learns so from its workspace.
    schedule_.unwatch(key);
    co_return std::nullopt;
  }
  // Compressed however small, as the whole is: the two are weighed as sent.
  const PushWriters writers = deflated
                                  ? PushWriters{&deflated_view_changes_text, &deflated_no_view_changes_text}
                                  : PushWriters{&view_changes_message_between, &no_view_changes_message_text};
  auto bytes = watched_push(schedule_, registry_, key, *rendered, writers, PushSchedule::Clock::now());
  if (!bytes) co_return std::nullopt;
  co_return WsReply{std::move(bytes), deflated};
}

}  // namespace brovanthe
