#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace brovanthe::bench {

// A service run in a child process of its own, so that its memory and CPU do not count in this
// process's figures. It tells this process what it needs to reach it (its address, say) on its
// first line, then serves until this object ends, which is waited for.
class ServiceInChild {
 public:
  using Ready = std::function<void(const std::string& started)>;

  // `serve` runs in the child, before this process starts threads of its own: it sets the service
  // up and calls `ready` with what this process needs to reach it; `ready` returns when this
  // object ends, and `serve` then takes the service down.
  explicit ServiceInChild(const std::function<void(const Ready&)>& serve);
  // A built program, in a session of its own, as the desktop program runs apart from its clients:
  // it prints what reaches it alone on its first line and serves until its standard input closes.
  // Its later lines (its log) go nowhere.
  explicit ServiceInChild(const std::string& program);
  ~ServiceInChild();
  ServiceInChild(const ServiceInChild&) = delete;
  ServiceInChild& operator=(const ServiceInChild&) = delete;

  // What the service gave as started; empty when the child could not start it.
  const std::string& started() const { return started_; }
  pid_t pid() const { return child_; }
  // Sends `signal` and waits for the child to end, up to `limit`; past it the child is killed, and
  // the answer is false.
  bool end_with(int signal, std::chrono::milliseconds limit);

 private:
  // Forks; `in_child` gets the ends the child writes its first line to and reads the end from.
  void start(const std::function<void(int ready, int done)>& in_child);

  pid_t child_ = -1;
  int done_ = -1;
  std::string started_;
};

}  // namespace brovanthe::bench
