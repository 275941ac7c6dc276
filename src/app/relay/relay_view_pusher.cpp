#include "app/relay/relay_view_pusher.h"

#include <utility>

#include "json/sorted_json_writer.h"
#include "protocol/terminal_view_changes.h"

namespace brovanthe {

RelayViewPusher::RelayViewPusher(TerminalRegistry registry, std::shared_ptr<RelayReplySender> due)
    : registry_(std::move(registry)), due_sender_(std::move(due)) {}

bool RelayViewPusher::PhoneWatches::watch(const SessionId& id, const ReplyWindow& window) {
  pusher_.heard_from(phone_);
  const Key key{phone_, id};
  auto found = pusher_.watched_.find(key);
  if (found == pusher_.watched_.end()) {
    auto listening = pusher_.registry_.listen_for_changes(
        id, [due = std::weak_ptr<RelayReplySender>(pusher_.due_sender_), id] {
          if (auto sender = due.lock()) sender->send(RelayViewDue{id});
        });
    if (!listening) return false;
    found = pusher_.watched_.emplace(key, Watched{window, std::move(*listening)}).first;
  } else {
    // What was sent stays the base: a window moved needs only the lines new to it.
    found->second.window = window;
    found->second.asked = true;
  }
  pusher_.due_.insert(key);
  return true;
}

void RelayViewPusher::PhoneWatches::unwatch(const SessionId& id) {
  pusher_.watched_.erase({phone_, id});
  pusher_.due_.erase({phone_, id});
}

void RelayViewPusher::heard_from(const std::string& phone, Clock::time_point at) { last_heard_[phone] = at; }

void RelayViewPusher::mark_due(const SessionId& id) {
  for (const auto& [key, watched] : watched_) {
    if (key.second == id) due_.insert(key);
  }
}

std::optional<RelayViewPusher::Clock::time_point> RelayViewPusher::push_due(const Push& push) {
  std::optional<Clock::time_point> later;
  const auto hold = [&](Clock::time_point at) { later = later ? std::min(*later, at) : at; };
  const auto now = Clock::now();
  for (auto key = due_.begin(); key != due_.end();) {
    const auto watched = watched_.find(*key);
    if (watched == watched_.end()) {
      key = due_.erase(key);
      continue;
    }
    const auto heard = last_heard_.find(key->first);
    if (!watched->second.asked && (heard == last_heard_.end() || now - heard->second > kPhoneSilence)) {
      ++key;
      continue;
    }
    const auto last = last_push_.find(key->first);
    auto at = last != last_push_.end() ? last->second + kPushInterval : now;
    if (!watched->second.asked) at = std::max(at, watched->second.held_until);
    if (now < at) {
      hold(at);
      ++key;
      continue;
    }
    const auto render = registry_.shared_snapshot(key->second, watched->second.window);
    if (!render) {
      // The session has closed; the phone learns so from its workspace.
      watched_.erase(watched);
      key = due_.erase(key);
      continue;
    }
    Watched& phone = watched->second;
    if (auto payload = next_payload(phone, *render)) {
      if (!phone.asked) {
        // Held, not queued: when the budget allows, the view is made as it is then.
        phone.held_until = phone.budget.ready_at(payload->cost, now);
        if (phone.held_until > now) {
          hold(phone.held_until);
          ++key;
          continue;
        }
      }
      // An answer the phone asked for is not a push: a phone that moves its
      // window often must not leave the pushes owing.
      if (!phone.asked) phone.budget.spend(payload->cost, now);
      last_push_[key->first] = now;
      push(key->first, payload->text);
    }
    phone.asked = false;
    phone.sent = render;
    key = due_.erase(key);
  }
  return later;
}

std::optional<RelayViewPusher::Payload> RelayViewPusher::next_payload(const Watched& watched,
                                                                      const TerminalSnapshot& render) {
  const auto write = [](const auto& writer, const auto& message) {
    std::string text;
    SortedJsonWriter out(text);
    writer(out, message);
    return text;
  };
  const bool same = watched.sent.get() == &render;
  if (same && !watched.asked) return std::nullopt;
  Payload whole{write(write_view_message, render)};
  whole.cost = PushBudget::cost(whole.text.size(), whole.text.size());
  if (!watched.sent || same) return whole;
  const auto changes = terminal_view_changes(*watched.sent, render);
  if (!changes) return watched.asked ? std::optional(std::move(whole)) : std::nullopt;
  std::string part = write(write_view_changes_message, *changes);
  if (part.size() >= whole.text.size()) return whole;
  const double cost = PushBudget::cost(part.size(), whole.text.size());
  return Payload{std::move(part), cost};
}

}  // namespace brovanthe
