#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace brovanthe {

// Calls of one key that overlap run once: a call made while another of its key runs waits for that
// one and answers with its result (or its exception). A call made after it ended runs anew.
// Thread-safe; `Value` is copied to each waiting caller.
//
// For callers that may block their own thread (the account registration that several game agents'
// starts need). The gateway's blocking routes use JoinedRequests instead, whose waiting requests
// hold no thread at all.
template <class Value>
class JoinedCalls {
 public:
  Value run(const std::string& key, const std::function<Value()>& call) {
    std::unique_lock lock(mutex_);
    if (auto running = running_.find(key); running != running_.end()) {
      ++running->second.waiting;
      const std::shared_future<Value> result = running->second.result;
      lock.unlock();
      return result.get();
    }
    std::promise<Value> promise;
    running_.emplace(key, Running{promise.get_future().share(), 0});
    lock.unlock();
    try {
      Value value = call();
      end(key);
      promise.set_value(value);
      return value;
    } catch (...) {
      end(key);
      promise.set_exception(std::current_exception());
      throw;
    }
  }

  // How many calls wait for the running call of `key`.
  std::size_t waiting(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto running = running_.find(key);
    return running == running_.end() ? 0 : running->second.waiting;
  }

 private:
  struct Running {
    std::shared_future<Value> result;
    std::size_t waiting = 0;
  };

  // Before the result is handed out: a call that comes after it is no longer joined to this one.
  void end(const std::string& key) {
    std::lock_guard lock(mutex_);
    running_.erase(key);
  }

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Running> running_;
};

}  // namespace brovanthe
