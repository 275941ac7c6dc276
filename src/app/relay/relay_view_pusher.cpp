#include "app/relay/relay_view_pusher.h"

#include <utility>

#include "json/sorted_json_writer.h"
#include "protocol/terminal_view_changes.h"

namespace brovanthe {

RelayViewPusher::RelayViewPusher(TerminalRegistry registry, std::shared_ptr<RelayReplySender> due)
    : registry_(std::move(registry)), due_sender_(std::move(due)) {}

bool RelayViewPusher::PhoneWatches::watch(const SessionId& id, const ReplyWindow& window) {
  const PushKey key{phone_, id};
  ChangeBell::Listening listening;
  if (!pusher_.schedule_.watching(key)) {
    auto listens =
        pusher_.registry_.listen_for_changes(id, [due = std::weak_ptr<RelayReplySender>(pusher_.due_sender_),
                                                  id, unread = std::make_shared<std::atomic<bool>>(false)] {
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
  for (const PushKey& key : schedule_.take_ready(now)) {
    if (auto payload = next_payload(key, now)) push(key.client, *payload);
  }
  return schedule_.next_at(now);
}

std::optional<std::string> RelayViewPusher::next_payload(const PushKey& key, Clock::time_point now) {
  const auto render = registry_.shared_snapshot(key.session, schedule_.window(key));
  if (!render) {
    // The session has closed; the phone learns so from its workspace.
    schedule_.unwatch(key);
    return std::nullopt;
  }
  const auto write = [](const auto& writer, const auto& message) {
    std::string text;
    SortedJsonWriter out(text);
    writer(out, message);
    return text;
  };
  std::string whole = write(write_view_message, *render);
  const auto delta = view_delta(schedule_.sent(key), *render);
  std::optional<std::string> part;
  if (delta.changes) part = write(write_view_changes_message, *delta.changes);
  const RenderedPush sizes{whole.size(), part ? std::optional(part->size()) : std::nullopt, delta.unchanged};
  switch (schedule_.choose(key, render, sizes, now)) {
    case PushForm::nothing:
      return std::nullopt;
    case PushForm::whole:
      return whole;
    case PushForm::changes:
      return part;
  }
  return std::nullopt;
}

}  // namespace brovanthe
