#pragma once

// Private to the relay worker: holds nlohmann-json values.

#include <cstddef>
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
// an input's write may stall, and up to a bound: beyond it a request is kept only as a count, to be
// refused in its turn, so a phone that floods the relay costs no more. Used on the relay thread only.
class RelayPhoneRequests {
 public:
  // How much of a phone's requests may wait, in requests and in the bytes they came as.
  static constexpr std::size_t kMaxWaiting = 256;
  static constexpr std::size_t kMaxWaitingBytes = std::size_t{16} << 20;

  struct Request {
    // Unique for the life of the object, so that a reply says which request it answers.
    std::uint64_t number = 0;
    nlohmann::json payload;
    // It came while too much of the phone's requests waited: it is answered with a refusal.
    bool refused = false;
  };

  // A request that came from `phone` as `bytes` bytes; it waits for the phone's earlier ones.
  void add(const std::string& phone, nlohmann::json payload, std::size_t bytes);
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
  struct Waiting {
    nlohmann::json payload;
    std::size_t bytes = 0;
    // Non-zero for the count of refused requests that came one after another at this place.
    std::uint64_t refused = 0;
  };
  struct Phone {
    std::optional<std::uint64_t> awaiting;
    std::deque<Waiting> waiting;
    std::size_t waiting_bytes = 0;
  };

  std::map<std::string, Phone> phones_;
  std::uint64_t taken_ = 0;
};

}  // namespace brovanthe
