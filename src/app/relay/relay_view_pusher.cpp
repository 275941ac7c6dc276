#include "app/relay/relay_view_pusher.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "json/sorted_json_writer.h"
#include "protocol/terminal_view_changes.h"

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
  if (!changes) return std::nullopt;
  if (every_line_changed(*changes)) return std::string();
  std::string text;
  SortedJsonWriter out(text);
  write_view_changes_message(out, *changes);
  return text;
}

}  // namespace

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
  std::vector<Key> order(due_.lower_bound(resume_at_), due_.end());
  order.insert(order.end(), due_.begin(), due_.lower_bound(resume_at_));
  for (const Key& key : order) {
    const auto watched = watched_.find(key);
    if (watched == watched_.end()) {
      due_.erase(key);
      continue;
    }
    const auto heard = last_heard_.find(key.first);
    if (!watched->second.asked && (heard == last_heard_.end() || now - heard->second > kPhoneSilence))
      continue;
    const auto last = last_push_.find(key.first);
    auto at = last != last_push_.end() ? last->second + kPushInterval : now;
    if (!watched->second.asked) at = std::max(at, watched->second.held_until);
    if (now < at) {
      hold(at);
      continue;
    }
    const auto rendered = registry_.rendered_reply(key.second, watched->second.window, &relay_view_text);
    if (!rendered) {
      // The session has closed; the phone learns so from its workspace.
      watched_.erase(watched);
      due_.erase(key);
      continue;
    }
    Watched& phone = watched->second;
    bool go_on = true;
    if (auto payload = next_payload(key.second, phone, *rendered)) {
      if (!phone.asked) {
        // Held, not queued: when the budget allows, the view is made as it is then.
        phone.held_until = phone.budget.ready_at(payload->cost, now);
        if (phone.held_until > now) {
          hold(phone.held_until);
          continue;
        }
      }
      // An answer the phone asked for is not a push: a phone that moves its
      // window often must not leave the pushes owing.
      if (!phone.asked) phone.budget.spend(payload->cost, now);
      last_push_[key.first] = now;
      go_on = push(key.first, *payload->text);
    }
    phone.asked = false;
    phone.sent = rendered->render;
    due_.erase(key);
    if (!go_on) {
      // The rest goes on the next call, from the key after this one.
      resume_at_ = key;
      hold(now);
      break;
    }
  }
  return later;
}

void RelayViewPusher::resend_whole() {
  for (auto& [key, watched] : watched_) {
    watched.sent.reset();
    due_.insert(key);
  }
}

std::optional<RelayViewPusher::Payload> RelayViewPusher::next_payload(const SessionId& id,
                                                                      const Watched& watched,
                                                                      const RenderedReply& rendered) const {
  const bool same = watched.sent == rendered.render;
  if (same && !watched.asked) return std::nullopt;
  const std::size_t whole_size = rendered.bytes->size();
  Payload whole{rendered.bytes, PushBudget::cost(whole_size, whole_size)};
  if (!watched.sent || same) return whole;
  const ReplyBytes part =
      registry_.changes_reply(id, watched.sent, rendered.render, &relay_view_changes_text);
  if (!part) return watched.asked ? std::optional(std::move(whole)) : std::nullopt;
  if (part->empty() || part->size() >= whole_size) return whole;
  return Payload{part, PushBudget::cost(part->size(), whole_size)};
}

}  // namespace brovanthe
