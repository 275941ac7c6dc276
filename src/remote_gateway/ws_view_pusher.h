#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "remote_gateway/ws_reply.h"
#include "terminal_core/client_message_handler.h"
#include "terminal_core/terminal_registry.h"
#include "terminal_core/view_watch.h"

namespace brovanthe {

// The views one /ws peer watches, pushed when they change: the first whole
// (`view`), then only the lines changed since the one before (`view_changes`)
// when that is smaller. A session that changes again and again is pushed at
// most once per kPushInterval, and large changes no faster than its
// PushBudget allows, always as it is now: a peer slow to take its frames
// skips the states in between and never falls behind. Renders are those of
// the session's reply cache, made once for every peer that watches the same
// lines. Every member runs on the connection's executor.
class WsViewPusher final : public ViewWatches, public std::enable_shared_from_this<WsViewPusher> {
 public:
  static constexpr std::chrono::milliseconds kPushInterval{33};

  // Writes one frame; false once the peer is gone.
  using Send = std::function<boost::asio::awaitable<bool>(WsReply)>;

  WsViewPusher(boost::asio::any_io_executor executor, TerminalRegistry registry,
               WsPeerCompression compression, boost::asio::thread_pool& blocking_pool);

  bool watch(const SessionId& id, const ReplyWindow& window) override;
  void unwatch(const SessionId& id) override;

  // Pushes until stop() or a failed send.
  boost::asio::awaitable<void> run(Send send);
  void stop();

 private:
  using Watched = ViewWatch;

  // The frame that brings the peer's view up to date, with the render it
  // shows and its cost to the budget.
  struct Frame {
    WsReply reply;
    std::shared_ptr<const TerminalSnapshot> render;
    double cost = 0;
  };

  void mark_due(const SessionId& id);
  // When the next due view may go; max() when none is due.
  PushBudget::Clock::time_point next_push_at(PushBudget::Clock::time_point last_push) const;
  // Sends the due views the budget lets go; false once the peer is gone.
  boost::asio::awaitable<bool> push_due(const Send& send);
  // None when the peer's view is up to date (or the session has closed).
  boost::asio::awaitable<std::optional<Frame>> next_frame(const SessionId& id);

  boost::asio::any_io_executor executor_;
  TerminalRegistry registry_;
  WsPeerCompression compression_;
  boost::asio::thread_pool& blocking_pool_;
  std::map<SessionId, Watched> watched_;
  std::set<SessionId> due_;
  boost::asio::steady_timer wake_;
  bool stopped_ = false;
};

}  // namespace brovanthe
