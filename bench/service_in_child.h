#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace brovanthe::bench {

// A service run in a child process of its own, so that its memory and CPU do not count in this
// process's figures. `serve` runs in the child, before this process starts threads of its own: it
// sets the service up and calls `ready` with what this process needs to reach it (its address,
// say); `ready` returns when this object ends, and `serve` then takes the service down.
class ServiceInChild {
 public:
  using Ready = std::function<void(const std::string& started)>;

  explicit ServiceInChild(const std::function<void(const Ready&)>& serve);
  ~ServiceInChild();
  ServiceInChild(const ServiceInChild&) = delete;
  ServiceInChild& operator=(const ServiceInChild&) = delete;

  // What `serve` gave `ready`; empty when the child could not start the service.
  const std::string& started() const { return started_; }
  pid_t pid() const { return child_; }

 private:
  pid_t child_ = -1;
  int done_ = -1;
  std::string started_;
};

}  // namespace brovanthe::bench
