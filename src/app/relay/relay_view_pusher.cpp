/*
 * Turns changes in watched terminal sessions into JSON payloads for phones, handing over at most
 * one per call. A session's listener sends a RelayViewDue through the outbound channel; the relay
 * thread gives it to mark_due, which tells the schedule, and push_due later renders the view and
 * passes it to the callback. The listener shares only the unread flag and a weak sender with this
 * class, so the rest needs no lock.
 */
#include "app/relay/relay_view_pusher.h"

#include <iterator>
#include <utility>
#include <vector>

#include "json/sorted_json_writer.h"
#include "protocol/terminal_view_changes.h"
#include "terminal_core/sessions/watched_push.h"

namespace brovanthe {
namespace {

// The relay's payloads are sorted JSON, as its replies are.
std::string relay_view_text(const TerminalSnapshot& view) {
  std::string text;
  SortedJsonWriter out(text);
  write_view_message(out, view);
  return text;
}

// Empty when every line changed, as view_changes_message_between.
std::optional<std::string> relay_view_changes_text(const TerminalSnapshot& base,
                                                   const TerminalSnapshot& next) {
  const auto changes = terminal_view_changes(base, next);
  // Nullopt and the empty string are different answers: no changes could be given for this pair,
  // or all lines changed.
  if (!changes) return std::nullopt;
  if (every_line_changed(*changes)) return std::string();
  std::string text;
  SortedJsonWriter out(text);
  write_view_changes_message(out, *changes);
  return text;
}

std::string relay_no_view_changes_text(const TerminalSnapshot& view) {
  std::string text;
  SortedJsonWriter out(text);
  write_view_changes_message(out, no_view_changes(view));
  return text;
}

}  // namespace

// view_budget() is read from the member, as the parameter has been moved from; registry_ must stay
// declared before schedule_.
RelayViewPusher::RelayViewPusher(TerminalRegistry registry, std::shared_ptr<RelayOutboundSender> due,
                                 Clock::duration silence)
    : registry_(std::move(registry)),
      due_sender_(std::move(due)),
      schedule_(silence, registry_.view_budget()) {}

bool RelayViewPusher::PhoneWatches::watch(const SessionId& id, const ReplyWindow& window) {
  const PushKey key{phone_, id};
  ChangeBell::Listening listening;
  // A phone already watching gets no second listener: its window goes to the schedule with an
  // empty Listening.
  if (!pusher_.schedule_.watching(key)) {
    auto listens = pusher_.registry_.listen_for_changes(
        id, [due = std::weak_ptr<RelayOutboundSender>(pusher_.due_sender_), id,
             unread = pusher_.unread_flag(id)] {
          // exchange gives the old value: of two changes before mark_due, the first sees false and
          // sends, the second sees true and returns.
          if (unread->exchange(true)) return;
          if (auto sender = due.lock()) sender->send(RelayViewDue{id, unread});
        });
    if (!listens) return false;
    listening = std::move(*listens);
  }
  pusher_.schedule_.watch(key, window, std::move(listening), Clock::now());
  return true;
}

void RelayViewPusher::PhoneWatches::unwatch(const SessionId& id) { pusher_.schedule_.unwatch({phone_, id}); }

void RelayViewPusher::PhoneWatches::typed(const SessionId& id) { pusher_.schedule_.typed(id); }

std::shared_ptr<std::atomic<bool>> RelayViewPusher::unread_flag(const SessionId& id) {
  // Expired entries are swept before the lookup, so the reference taken next stays valid.
  std::erase_if(unread_, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<std::atomic<bool>>& kept = unread_[id];
  if (auto flag = kept.lock()) return flag;
  auto flag = std::make_shared<std::atomic<bool>>(false);
  kept = flag;
  return flag;
}

void RelayViewPusher::heard_from(const std::string& phone, Clock::time_point at) {
  schedule_.heard_from(phone, at);
}

void RelayViewPusher::mark_due(const RelayViewDue& due, Clock::time_point at) {
  // Changes after this one wake the thread again.
  due.unread->store(false);
  schedule_.changed(due.session, at);
}

std::optional<RelayViewPusher::Clock::time_point> RelayViewPusher::push_due(const Push& push,
                                                                            Clock::time_point now) {
  // With A, B and C ready and no payload for A, B is pushed and only C is made due again.
  const auto ready = schedule_.take_ready(now);
  for (auto key = ready.begin(); key != ready.end(); ++key) {
    const auto payload = next_payload(*key, now);
    if (!payload) continue;
    push(key->client, *payload);
    // The rest goes on the next call.
    for (auto rest = std::next(key); rest != ready.end(); ++rest) schedule_.due_again(*rest);
    break;
  }
  // Asked after the rest are made due again, so that their times count.
  return schedule_.next_at(now);
}

ReplyBytes RelayViewPusher::next_payload(const PushKey& key, Clock::time_point now) {
  const auto rendered = registry_.rendered_reply(key.session, schedule_.window(key), &relay_view_text);
  if (!rendered) {
    // The session has closed; the phone learns so from its workspace.
    schedule_.unwatch(key);
    return nullptr;
  }
  return watched_push(schedule_, registry_, key, *rendered,
                      {&relay_view_changes_text, &relay_no_view_changes_text}, now);
}

}  // namespace brovanthe
