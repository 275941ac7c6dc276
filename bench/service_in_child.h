#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace brovanthe::bench {

// A service run in a child process of its own, so that its memory does not count in this process's
// figures. `start` runs in the child, before this process starts threads of its own: it sets the
// service up and returns what this process needs to reach it (its address, say). The child then
// serves until this object ends.
class ServiceInChild {
 public:
  explicit ServiceInChild(const std::function<std::string()>& start);
  ~ServiceInChild();
  ServiceInChild(const ServiceInChild&) = delete;
  ServiceInChild& operator=(const ServiceInChild&) = delete;

  // What `start` returned; empty when the child could not start the service.
  const std::string& started() const { return started_; }

 private:
  pid_t child_ = -1;
  int done_ = -1;
  std::string started_;
};

}  // namespace brovanthe::bench
