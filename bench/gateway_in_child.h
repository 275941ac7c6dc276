#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "service_in_child.h"

namespace brovanthe::bench {

// A gateway in a child process, so that its memory and CPU time are read apart from the clients'.
// The child runs in a session of its own, as the program runs apart from its clients' browsers: the
// kernel shares the processor out by session first, and would otherwise count the bench's clients as
// the gateway's own threads. Start it before this process starts threads of its own; it serves
// until this object ends.
class GatewayInChild {
 public:
  // This build's loopback gateway.
  GatewayInChild();
  // A built gateway server program (tests/gateway_test_server of some build), so that builds of
  // different commits are measured in one run: it prints its port alone on its first line.
  explicit GatewayInChild(const std::string& program);

  // The port it listens on; 0 when it could not start.
  std::uint16_t port() const { return port_; }
  pid_t pid() const { return child_.pid(); }
  // The child's user plus system time so far, in seconds, from /proc.
  double cpu_seconds() const;
  // Sends `signal` and waits for the gateway to end, up to `limit`; past it the gateway is killed,
  // and the answer is false.
  bool end_with(int signal, std::chrono::milliseconds limit) { return child_.end_with(signal, limit); }

 private:
  void read_port();

  ServiceInChild child_;
  std::uint16_t port_ = 0;
};

}  // namespace brovanthe::bench
