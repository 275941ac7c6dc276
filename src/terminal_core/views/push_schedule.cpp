/*
 * Tracks which watched views are due and lets each go under a silence check, a per-client interval
 * and a byte budget. Asking and changes mark a view due, next_at tells when the next may go,
 * take_ready clears the mark, and choose then records the push or marks the view due again. A
 * taken key must reach choose or due_again, or its view waits until something else marks it.
 */
#include "terminal_core/views/push_schedule.h"

#include <algorithm>
#include <utility>

namespace brovanthe {

void PushSchedule::watch(const PushKey& key, const ReplyWindow& window, ChangeBell::Listening listening,
                         TimePoint at) {
  auto found = watches_.find(key);
  if (found == watches_.end()) {
    found = watches_.try_emplace(key, budget_).first;
    found->second.listening = std::move(listening);
  }
  Watch& watch = found->second;
  // Map nodes stay where they are and nothing erases from clients_, so the pointer holds as other
  // clients come and go.
  watch.client = &clients_[key.client];
  watch.window = window;
  watch.due = true;
  watch.asked = true;
  heard_from(key.client, at);
}

void PushSchedule::unwatch(const PushKey& key) { watches_.erase(key); }

// While a typed push still waits, the short circuit below leaves a newer typing mark in place, so
// the first change after that push goes at once too. A change reported late never moves changed_at
// back.
void PushSchedule::changed(const SessionId& session, TimePoint at) {
  for (auto& [key, watch] : watches_) {
    if (key.session != session) continue;
    watch.due = true;
    watch.changed_at = std::max(watch.changed_at, at);
    if (silent(watch, at)) watch.sent.reset();
    // The first change after input is what the input did.
    watch.typed = watch.typed || std::exchange(watch.typing, false);
  }
}

void PushSchedule::typed(const SessionId& session) {
  for (auto& [key, watch] : watches_) {
    if (key.session == session) watch.typing = true;
  }
}

void PushSchedule::heard_from(const std::string& client, TimePoint at) { clients_[client].heard = at; }

bool PushSchedule::due(const PushKey& key) const {
  const auto found = watches_.find(key);
  return found != watches_.end() && found->second.due;
}

bool PushSchedule::silent(const Watch& watch, TimePoint at) const {
  if (!silence_ || watch.asked) return false;
  return !watch.client->heard || at - *watch.client->heard > *silence_;
}

// In milliseconds, a hold until 500 and a change at 300 give min(500, 420) = 420; a last push to
// the client at 400 then moves it to 433. With no hold, held_until is the clock's zero, so only
// the interval can delay the push. An answer skips the interval.
PushSchedule::TimePoint PushSchedule::ready_at(const Watch& watch) const {
  if (watch.typed) return TimePoint{};
  // The budget's hold ends early once the session has gone quiet.
  TimePoint at = std::min(watch.held_until, watch.changed_at + kQuiet);
  if (!watch.asked && watch.client->last_push) at = std::max(at, *watch.client->last_push + kPushInterval);
  return at;
}

std::optional<PushSchedule::TimePoint> PushSchedule::next_at(TimePoint now) const {
  std::optional<TimePoint> next;
  for (const auto& [key, watch] : watches_) {
    if (!watch.due) continue;
    // Silence is judged at the later of the ready time and now: a client still heard now may be
    // silent by then, and take_ready would refuse it.
    const TimePoint at = ready_at(watch);
    // A silent client's changes wait for its next message.
    if (silent(watch, std::max(at, now))) continue;
    next = std::min(next.value_or(at), at);
  }
  return next;
}

std::vector<PushKey> PushSchedule::take_ready(TimePoint at) {
  std::vector<PushKey> ready;
  // With keys A, B and C and B pushed last, each rank is walked C, A, B. The last key need not be
  // watched any more, since only its place in the order counts.
  const auto turn = pushed_last_ ? watches_.upper_bound(*pushed_last_) : watches_.begin();
  for (int rank = 0; rank < 3; ++rank) {
    const auto take = [&](auto from, auto to) {
      for (auto it = from; it != to; ++it) {
        auto& [key, watch] = *it;
        if (!watch.due || (watch.typed ? 0 : watch.asked ? 1 : 2) != rank) continue;
        if (silent(watch, at) || ready_at(watch) > at) continue;
        watch.due = false;
        ready.push_back(key);
      }
    };
    take(turn, watches_.end());
    take(watches_.begin(), turn);
  }
  return ready;
}

void PushSchedule::due_again(const PushKey& key) {
  const auto found = watches_.find(key);
  if (found != watches_.end()) found->second.due = true;
}

void PushSchedule::resend_whole() {
  for (auto& [key, watch] : watches_) {
    watch.sent.reset();
    watch.due = true;
  }
}

PushForm PushSchedule::choose(const PushKey& key, std::shared_ptr<const TerminalSnapshot> view,
                              const RenderedPush& sizes, TimePoint at) {
  const auto found = watches_.find(key);
  if (found == watches_.end()) return PushForm::nothing;
  Watch& watch = found->second;
  if (sizes.unchanged && !watch.asked) return PushForm::nothing;
  // A client that has the view is told that nothing changed, however small the whole would be.
  const bool as_changes =
      sizes.changes_bytes && (sizes.unchanged || *sizes.changes_bytes < sizes.whole_bytes);
  const double cost =
      PushBudget::cost(as_changes ? *sizes.changes_bytes : sizes.whole_bytes, sizes.whole_bytes);
  // Typed input and 120 ms of quiet skip the wait but not the cost, which is still spent below.
  if (!watch.typed && at < watch.changed_at + kQuiet) {
    // Held, not queued: when it may go, the view is rendered as it is then.
    const TimePoint held_until = watch.budget.ready_at(cost, at);
    // The asked mark and the base stay as they are, so an answer keeps its rank and the next
    // changes still start from what the client has.
    if (held_until > at) {
      watch.held_until = held_until;
      watch.due = true;
      return PushForm::nothing;
    }
  }
  watch.budget.spend(cost, at);
  watch.held_until = {};
  watch.asked = false;
  watch.typed = false;
  watch.sent.hold(view);
  watch.client->last_push = at;
  pushed_last_ = key;
  return as_changes ? PushForm::changes : PushForm::whole;
}

}  // namespace brovanthe
