#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remote_gateway/core/gateway_state.h"
#include "remote_gateway/gateway_handle.h"

namespace brovanthe::bench {

// The gateway's full route table on a loopback port chosen by the system,
// with a registry of `sh` sessions that are closed when it goes.
class LoopbackGateway {
 public:
  LoopbackGateway();
  ~LoopbackGateway();
  LoopbackGateway(const LoopbackGateway&) = delete;
  LoopbackGateway& operator=(const LoopbackGateway&) = delete;

  std::uint16_t port() const { return port_; }
  // The gateway's own sessions, for a bench that watches a stage from inside.
  TerminalRegistry& registry() { return state_.workspace->registry(); }

 private:
  GatewayState state_;
  std::optional<GatewayHandle> handle_;
  std::uint16_t port_ = 0;
};

// The value below which `share` (0..1) of the sorted-on-demand samples lie.
double percentile(std::vector<double> samples, double share);

// The screen's last line that is not blank, from a snapshot's plain text.
std::string last_written_line(const std::string& plain_text);

}  // namespace brovanthe::bench
