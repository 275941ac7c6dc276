#include "gateway_in_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "loopback_gateway.h"
#include "platform/free_memory.h"
#include "process_cpu.h"

namespace brovanthe::bench {
namespace {

// Runs the gateway until the parent closes `stop`; reports the port on `port_out`.
[[noreturn]] void run_gateway_child(int port_out, int stop) {
  ::setsid();
  platform::return_large_blocks_when_freed();  // as the program starts
  {
    LoopbackGateway gateway;
    const std::uint16_t port = gateway.port();
    if (::write(port_out, &port, sizeof port) != sizeof port) std::_Exit(1);
    char byte;
    while (::read(stop, &byte, 1) > 0) {
    }
  }
  std::_Exit(0);
}

}  // namespace

GatewayInChild::GatewayInChild() {
  int port_pipe[2];
  int stop_pipe[2];
  if (::pipe(port_pipe) != 0) return;
  if (::pipe(stop_pipe) != 0) {
    ::close(port_pipe[0]);
    ::close(port_pipe[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::close(port_pipe[0]);
    ::close(stop_pipe[1]);
    run_gateway_child(port_pipe[1], stop_pipe[0]);
  }
  ::close(port_pipe[1]);
  ::close(stop_pipe[0]);
  stop_ = stop_pipe[1];
  if (child_ > 0 && ::read(port_pipe[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
  ::close(port_pipe[0]);
}

GatewayInChild::~GatewayInChild() {
  if (stop_ >= 0) ::close(stop_);
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

double GatewayInChild::cpu_seconds() const { return process_cpu_seconds(child_); }

}  // namespace brovanthe::bench
