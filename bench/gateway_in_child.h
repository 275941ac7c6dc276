#pragma once

#include <sys/types.h>

#include <cstdint>

#include "service_in_child.h"

namespace brovanthe::bench {

// The loopback gateway in a child process, so that its CPU time is read apart from the clients'.
// The child runs in a session of its own, as the program runs apart from its clients' browsers: the
// kernel shares the processor out by session first, and would otherwise count the bench's clients as
// the gateway's own threads. Start it before this process starts threads of its own; it serves
// until this object ends.
class GatewayInChild {
 public:
  GatewayInChild();

  // The port it listens on; 0 when it could not start.
  std::uint16_t port() const { return port_; }
  pid_t pid() const { return child_.pid(); }
  // The child's user plus system time so far, in seconds, from /proc.
  double cpu_seconds() const;

 private:
  ServiceInChild child_;
  std::uint16_t port_ = 0;
};

}  // namespace brovanthe::bench
