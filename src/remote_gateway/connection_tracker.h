#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace brovanthe {

// The open connections, so that shutdown can tell each to finish and learn
// when the last one has ended.
class ConnectionTracker {
 public:
  using Id = std::uint64_t;

  // `on_drained` runs once stopping has begun and no connection is left.
  explicit ConnectionTracker(std::function<void()> on_drained);

  // `stop` asks the connection to finish; called at once when stopping began.
  Id add(std::function<void()> stop);
  // A connection that changed its kind (an upgrade) stops another way now;
  // called at once when stopping began.
  void replace_stop(Id id, std::function<void()> stop);
  void remove(Id id);
  void stop_all();

 private:
  std::mutex mutex_;
  bool stopping_ = false;
  Id next_id_ = 0;
  std::map<Id, std::function<void()>> stoppers_;
  std::function<void()> on_drained_;
};

}  // namespace brovanthe
