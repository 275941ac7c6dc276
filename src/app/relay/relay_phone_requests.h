#pragma once

// Private to the relay worker: holds nlohmann-json values.

#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace brovanthe {

// The phones' requests through the relay, each phone's taken one at a time in the order it sent
// them: the next only once the one before is answered, as a /ws connection reads its next message
// only once it has answered the last. So a phone's replies come in the order of its requests, and
// a request whose reply is made elsewhere (an input, on its session's queue) holds up that phone's
// later requests and no other phone's. What a phone sends meanwhile is kept, at most for as long as
// an input's write may stall. Used on the relay thread only.
class RelayPhoneRequests {
 public:
  struct Request {
    // Unique for the life of the object, so that a reply says which request it answers.
    std::uint64_t number = 0;
    nlohmann::json payload;
  };

  // A request that came from `phone`; it waits for the phone's earlier ones.
  void add(const std::string& phone, nlohmann::json payload);
  // The phone's next request, when it has one and none is awaiting its reply: it awaits its reply
  // from now on.
  std::optional<Request> take(const std::string& phone);
  // Whether `number` is the phone's request awaiting its reply.
  bool awaits(const std::string& phone, std::uint64_t number) const;
  // The phone's request `number` is answered: its next may be taken.
  void answered(const std::string& phone, std::uint64_t number);
  // Every phone's requests are dropped (the login is gone); replies to them are no longer awaited.
  void forget() { phones_.clear(); }

 private:
  struct Phone {
    std::optional<std::uint64_t> awaiting;
    std::deque<nlohmann::json> waiting;
  };

  std::map<std::string, Phone> phones_;
  std::uint64_t taken_ = 0;
};

}  // namespace brovanthe
