#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace brovanthe::bench {

// A built gateway server program (tests/gateway_test_server of some build) in a child process, in a
// session of its own as GatewayInChild runs, so that builds of different commits are measured in
// one run. The program prints its port alone on its first line and serves until its standard input
// closes, which this object's end does; it is then waited for.
class GatewayProgram {
 public:
  explicit GatewayProgram(const std::string& path);
  ~GatewayProgram();
  GatewayProgram(const GatewayProgram&) = delete;
  GatewayProgram& operator=(const GatewayProgram&) = delete;

  // 0 when it could not start.
  std::uint16_t port() const { return port_; }
  pid_t pid() const { return child_; }
  double cpu_seconds() const;
  // Sends `signal` and waits for the program to end, up to `limit`; past it the program is
  // killed, and the answer is false.
  bool end_with(int signal, std::chrono::milliseconds limit);

 private:
  pid_t child_ = -1;
  int input_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace brovanthe::bench
