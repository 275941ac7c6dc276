#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/relay/relay_outbound.h"
#include "terminal_core/sessions/client_message_handler.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "terminal_core/views/push_schedule.h"

namespace brovanthe {

// The views phones watch through one relay connection, pushed when its
// PushSchedule says, each phone a client of its own: the first whole, then
// the lines changed when that is smaller. Used on the relay thread only; the
// sessions' reader threads tell it of changes through `due`, which wakes that
// thread.
//
// The relay never says that a phone has gone, so a phone not heard from for `silence` gets no
// pushes until it speaks again: its changes wait, and its next message brings the newest view.
class RelayViewPusher {
 public:
  using Clock = std::chrono::steady_clock;
  // Sends one payload (a `view` or `view_changes` message) to a phone.
  using Push = std::function<void(const std::string& phone, const std::string& payload)>;

  RelayViewPusher(TerminalRegistry registry, std::shared_ptr<RelayOutboundSender> due,
                  Clock::duration silence);

  // One phone's watches, as its messages' handler sees them.
  class PhoneWatches final : public ViewWatches {
   public:
    PhoneWatches(RelayViewPusher& pusher, std::string phone) : pusher_(pusher), phone_(std::move(phone)) {}
    bool watch(const SessionId& id, const ReplyWindow& window) override;
    void unwatch(const SessionId& id) override;
    void typed(const SessionId& id) override;

   private:
    RelayViewPusher& pusher_;
    std::string phone_;
  };

  // Any message from `phone` (a watch too) says it is there, as of `at`.
  void heard_from(const std::string& phone, Clock::time_point at = Clock::now());
  void mark_due(const RelayViewDue& due, Clock::time_point at = Clock::now());
  // Pushes one payload that is due and may go now, leaving the rest due, so
  // that the caller sends its answers between pushes; gives when the rest may
  // go, or none. The next call begins after the phone pushed last, so every
  // phone gets its turn however many watch.
  std::optional<Clock::time_point> push_due(const Push& push, Clock::time_point now = Clock::now());
  // After the relay connection was opened again: what was in flight may be
  // lost, so each watch gets its view whole again, its phones' watches going on.
  void resend_whole() { schedule_.resend_whole(); }

 private:
  // The payload the schedule lets go of the key's view, or none.
  ReplyBytes next_payload(const PushKey& key, Clock::time_point now);
  // The session's flag that a change is waiting to be marked due, shared by every phone's listener:
  // a change sends one RelayViewDue however many phones watch, and marks every watch due.
  std::shared_ptr<std::atomic<bool>> unread_flag(const SessionId& id);

  TerminalRegistry registry_;
  std::shared_ptr<RelayOutboundSender> due_sender_;
  PushSchedule schedule_;
  // Held by the listeners: an entry goes once no phone watches its session.
  std::map<SessionId, std::weak_ptr<std::atomic<bool>>> unread_;
};

}  // namespace brovanthe
