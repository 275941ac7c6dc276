/*
 * Queues requests per phone and releases one at a time: add stores, take hands out the front and
 * marks it as awaited, and answered clears that mark so that the next take succeeds.
 */
#include "app/relay/relay_phone_requests.h"

#include <utility>

namespace brovanthe {

void RelayPhoneRequests::add(const std::string& phone, nlohmann::json payload, std::size_t bytes) {
  Phone& requests = phones_[phone];
  // An empty queue accepts a request of whatever size, so a large one is never refused for good.
  // Otherwise 10 MiB waiting and 7 MiB more exceed the 16 MiB bound.
  const bool full = !requests.waiting.empty() && (requests.waiting.size() >= kMaxWaiting ||
                                                  requests.waiting_bytes + bytes > kMaxWaitingBytes);
  if (!full) {
    requests.waiting_bytes += bytes;
    requests.waiting.push_back({std::move(payload), bytes});
  } else if (requests.waiting.back().refused > 0) {
    ++requests.waiting.back().refused;
  } else {
    requests.waiting.push_back({.payload = {}, .refused = 1});
  }
}

std::optional<RelayPhoneRequests::Request> RelayPhoneRequests::take(const std::string& phone) {
  const auto found = phones_.find(phone);
  if (found == phones_.end() || found->second.awaiting || found->second.waiting.empty()) return std::nullopt;
  Phone& requests = found->second;
  Waiting& next = requests.waiting.front();
  // Numbers start at 1, so a reply left at the default 0 matches no request.
  Request request{++taken_, std::move(next.payload), next.refused > 0};
  // An entry with a count of 3 yields three refusals, one per take, before it is removed.
  if (next.refused > 1) {
    --next.refused;
  } else {
    requests.waiting_bytes -= next.bytes;
    requests.waiting.pop_front();
  }
  requests.awaiting = request.number;
  return request;
}

bool RelayPhoneRequests::awaits(const std::string& phone, std::uint64_t number) const {
  const auto found = phones_.find(phone);
  return found != phones_.end() && found->second.awaiting == number;
}

void RelayPhoneRequests::answered(const std::string& phone, std::uint64_t number) {
  const auto found = phones_.find(phone);
  if (found == phones_.end() || found->second.awaiting != number) return;
  found->second.awaiting.reset();
  // A phone heard from once must not cost memory for ever: the relay never says it has gone.
  if (found->second.waiting.empty()) phones_.erase(found);
}

}  // namespace brovanthe
