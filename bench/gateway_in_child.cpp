/*
 * Runs a gateway in a child process, from this build's code or from a program file, and turns the
 * text the child reports at its start into a port number.
 */
#include "gateway_in_child.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "loopback_gateway.h"
#include "platform/free_memory.h"
#include "process_cpu.h"

namespace brovanthe::bench {

GatewayInChild::GatewayInChild()
    : child_([](const ServiceInChild::Ready& ready) {
        ::setsid();
        platform::return_large_blocks_when_freed();  // as the program starts
        LoopbackGateway gateway;
        ready(std::to_string(gateway.port()));
      }) {
  read_port();
}

GatewayInChild::GatewayInChild(const std::string& program) : child_(program) { read_port(); }

// Text that is no number gives 0 from atoi, and 70000 fails the range test instead of being cut to
// 4464 by the cast; both leave port_ at 0.
void GatewayInChild::read_port() {
  const int port = std::atoi(child_.started().c_str());
  if (port > 0 && port < 65536) port_ = static_cast<std::uint16_t>(port);
}

double GatewayInChild::cpu_seconds() const { return process_cpu_seconds(pid()); }

}  // namespace brovanthe::bench
