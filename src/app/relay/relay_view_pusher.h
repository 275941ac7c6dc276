#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/relay/relay_reply.h"
#include "terminal_core/client_message_handler.h"
#include "terminal_core/session_reply_cache.h"
#include "terminal_core/terminal_registry.h"
#include "terminal_core/view_watch.h"

namespace brovanthe {

// The views phones watch through one relay connection, pushed as the gateway
// pushes its peers' (WsViewPusher): the first whole, then the lines changed
// when that is smaller; one phone's session at most once per kPushInterval,
// large changes no faster than its PushBudget allows, always as it is now. Used on the relay thread only; the
// sessions' reader threads tell it of changes through `due`, which wakes that thread.
//
// The relay never says that a phone has gone, so a phone not heard from for kPhoneSilence gets no
// pushes until it speaks again: its changes wait, and its next message brings the newest view.
class RelayViewPusher {
 public:
  static constexpr std::chrono::milliseconds kPushInterval{33};
  // A shown phone page asks for its workspace every 3 s.
  static constexpr std::chrono::seconds kPhoneSilence{10};
  using Clock = std::chrono::steady_clock;
  // Sends one payload (a `view` or `view_changes` message) to a phone; false
  // when the caller has more urgent things to send first, such as answers.
  using Push = std::function<bool(const std::string& phone, const std::string& payload)>;

  RelayViewPusher(TerminalRegistry registry, std::shared_ptr<RelayReplySender> due);

  // One phone's watches, as its messages' handler sees them.
  class PhoneWatches final : public ViewWatches {
   public:
    PhoneWatches(RelayViewPusher& pusher, std::string phone) : pusher_(pusher), phone_(std::move(phone)) {}
    bool watch(const SessionId& id, const ReplyWindow& window) override;
    void unwatch(const SessionId& id) override;

   private:
    RelayViewPusher& pusher_;
    std::string phone_;
  };

  // Any message from `phone` (a watch too) says it is there, as of `at`.
  void heard_from(const std::string& phone, Clock::time_point at = Clock::now());
  void mark_due(const SessionId& id);
  // Pushes what is due and may go now, until `push` says to stop; gives when
  // the rest may go, or none. The next call begins where a stopped one ended,
  // so every phone gets its turn however many watch.
  std::optional<Clock::time_point> push_due(const Push& push);
  // After the relay connection was opened again: what was in flight may be
  // lost, so each watch gets its view whole again, its phones' watches going on.
  void resend_whole();

 private:
  using Key = std::pair<std::string, SessionId>;
  using Watched = ViewWatch;
  // A payload with its cost to the budget.
  struct Payload {
    ReplyBytes text;
    double cost = 1.0;
  };

  // The payload that brings the phone's view up to date, or none when it is.
  std::optional<Payload> next_payload(const SessionId& id, const Watched& watched,
                                      const RenderedReply& rendered) const;

  TerminalRegistry registry_;
  std::shared_ptr<RelayReplySender> due_sender_;
  std::map<Key, Watched> watched_;
  std::set<Key> due_;
  // Where the next push_due begins.
  Key resume_at_;
  std::map<std::string, Clock::time_point> last_push_;
  std::map<std::string, Clock::time_point> last_heard_;
};

}  // namespace brovanthe
