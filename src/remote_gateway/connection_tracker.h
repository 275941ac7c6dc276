#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/stop_flag.h"

namespace brovanthe {

// The open connections, so that shutdown can tell each to finish and learn
// when the last one has ended, and so that a full gateway can close the
// connection that has waited longest for a request to make room for a new one.
class ConnectionTracker {
 public:
  using Id = std::uint64_t;

  // `on_drained` runs once stopping has begun and no connection is left.
  explicit ConnectionTracker(std::function<void()> on_drained);

  // `stop` asks the connection to finish; called at once when stopping began.
  // `close_if_waiting` closes it if it still waits for a request head when that
  // runs. A new connection waits for its first request, in the order added.
  Id add(std::function<void()> stop, std::function<void()> close_if_waiting);
  // A connection that changed its kind (an upgrade) stops another way now;
  // called at once when stopping began.
  void replace_stop(Id id, std::function<void()> stop);
  // One that begins to wait for a request head goes last in line; one that
  // already waits keeps its place.
  void waiting_for_request(Id id, bool waiting);
  // Closes the connection that has waited longest for a request head (its
  // close_if_waiting); false when none waits.
  bool close_longest_waiting();
  void remove(Id id);
  // Raises stopping(), then asks every connection to finish.
  void stop_all();
  // The gateway's one stop: raised once shutdown has begun, for work that must not start after it.
  const platform::StopFlag& stopping() const { return stopping_; }

 private:
  struct Connection {
    std::function<void()> stop;
    std::function<void()> close_if_waiting;
    std::optional<std::uint64_t> waiting_since;  // its place in `waiting_`
  };

  std::mutex mutex_;
  // Raised under mutex_, so that a connection added after stop_all is stopped at once.
  platform::StopFlag stopping_;
  Id next_id_ = 0;
  std::uint64_t next_place_ = 0;
  std::map<Id, Connection> connections_;
  // The connections waiting for a request head, longest first.
  std::map<std::uint64_t, Id> waiting_;
  std::function<void()> on_drained_;
};

}  // namespace brovanthe
