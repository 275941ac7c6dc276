#include "app/relay/relay_view_pusher.h"

#include <utility>

#include "json/sorted_json_writer.h"
#include "protocol/terminal_view_changes.h"

namespace brovanthe {

RelayViewPusher::RelayViewPusher(TerminalRegistry registry, std::shared_ptr<RelayReplySender> due)
    : registry_(std::move(registry)), due_sender_(std::move(due)) {}

bool RelayViewPusher::PhoneWatches::watch(const SessionId& id, const ReplyWindow& window) {
  const Key key{phone_, id};
  auto found = pusher_.watched_.find(key);
  if (found == pusher_.watched_.end()) {
    auto listening = pusher_.registry_.listen_for_changes(
        id, [due = std::weak_ptr<RelayReplySender>(pusher_.due_sender_), id] {
          if (auto sender = due.lock()) sender->send(RelayViewDue{id});
        });
    if (!listening) return false;
    found = pusher_.watched_.emplace(key, Watched{window, std::move(*listening), nullptr}).first;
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

void RelayViewPusher::mark_due(const SessionId& id) {
  for (const auto& [key, watched] : watched_) {
    if (key.second == id) due_.insert(key);
  }
}

std::optional<RelayViewPusher::Clock::time_point> RelayViewPusher::push_due(const Push& push) {
  std::optional<Clock::time_point> later;
  const auto now = Clock::now();
  for (auto key = due_.begin(); key != due_.end();) {
    const auto last = last_push_.find(key->first);
    if (last != last_push_.end() && now < last->second + kPushInterval) {
      const auto at = last->second + kPushInterval;
      later = later ? std::min(*later, at) : at;
      ++key;
      continue;
    }
    if (const auto watched = watched_.find(*key); watched != watched_.end()) {
      const auto render = registry_.shared_snapshot(key->second, watched->second.window);
      if (!render) {
        // The session has closed; the phone learns so from its workspace.
        watched_.erase(watched);
      } else if (auto payload = next_payload(watched->second, render)) {
        last_push_[key->first] = now;
        push(key->first, *payload);
      }
    }
    key = due_.erase(key);
  }
  return later;
}

std::optional<std::string> RelayViewPusher::next_payload(
    Watched& watched, const std::shared_ptr<const TerminalSnapshot>& render) {
  const bool asked = std::exchange(watched.asked, false);
  if (render == watched.sent && !asked) return std::nullopt;
  std::string payload;
  SortedJsonWriter out(payload);
  if (!watched.sent || render == watched.sent) {
    write_view_message(out, *render);
  } else if (const auto changes = terminal_view_changes(*watched.sent, *render)) {
    // Fewer lines than the whole: the changes are the smaller.
    if (changes->view.lines.size() < render->lines.size()) {
      write_view_changes_message(out, *changes);
    } else {
      write_view_message(out, *render);
    }
  } else if (asked) {
    write_view_message(out, *render);
  } else {
    watched.sent = render;
    return std::nullopt;
  }
  watched.sent = render;
  return payload;
}

}  // namespace brovanthe
