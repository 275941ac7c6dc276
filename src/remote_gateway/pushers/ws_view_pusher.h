#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <memory>

#include "remote_gateway/core/ws_reply.h"
#include "remote_gateway/pushers/render_turns.h"
#include "terminal_core/sessions/client_message_handler.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "terminal_core/views/push_schedule.h"

namespace brovanthe {

// The views one /ws peer watches, pushed when its PushSchedule says: the
// first whole (`view`), then only the lines changed since the one before
// (`view_changes`) when that is smaller. One frame is written at a time and
// nothing is rendered meanwhile, so a peer slow to take its frames skips the
// states in between and holds no more than the frame under way and the view
// it was sent last. Renders are those of the session's reply cache, made once
// for every peer that watches the same lines; a window beyond the cached tail
// is rendered on a blocking worker in its turn (RenderTurns), and a pusher
// stopped while it waits renders nothing. Every member runs on the
// connection's executor.
class WsViewPusher final : public ViewWatches, public std::enable_shared_from_this<WsViewPusher> {
 public:
  // Writes one frame; false once the peer is gone.
  using Send = std::function<boost::asio::awaitable<bool>(WsReply)>;

  WsViewPusher(boost::asio::any_io_executor executor, TerminalRegistry registry,
               WsPeerCompression compression, boost::asio::thread_pool& blocking_pool,
               RenderTurns& render_turns);

  bool watch(const SessionId& id, const ReplyWindow& window) override;
  void unwatch(const SessionId& id) override;
  void typed(const SessionId& id) override;

  // Pushes until stop() or a failed send.
  boost::asio::awaitable<void> run(Send send);
  void stop();

 private:
  void mark_due(const SessionId& id);
  // Wakes the loop when the next push may go sooner than it waits for.
  void wake_if_sooner(std::optional<PushSchedule::TimePoint> before);
  // Sends the due views that may go now; false once the peer is gone.
  boost::asio::awaitable<bool> push_due(const Send& send);
  // The frame the schedule lets go of the key's view; none when nothing goes
  // (or the session has closed).
  boost::asio::awaitable<std::optional<WsReply>> next_frame(const PushKey& key);

  boost::asio::any_io_executor executor_;
  TerminalRegistry registry_;
  WsPeerCompression compression_;
  boost::asio::thread_pool& blocking_pool_;
  RenderTurns& render_turns_;
  const std::shared_ptr<RenderTurns::Place> render_place_;
  PushSchedule schedule_;
  boost::asio::steady_timer wake_;
  bool stopped_ = false;
};

}  // namespace brovanthe
