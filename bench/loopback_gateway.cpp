/*
 * Runs a gateway server inside the calling process for as long as the object lives, and holds two
 * helpers for benches: a percentile over samples and the last line of a screen's text. A server
 * that cannot start or has no port makes the constructor throw.
 */
#include "loopback_gateway.h"

#include <algorithm>
#include <stdexcept>

#include "remote_gateway/gateway_server.h"
#include "remote_gateway/http/gateway_routes.h"

namespace brovanthe::bench {

LoopbackGateway::LoopbackGateway() {
  GatewayConfig config;
  config.listen = *parse_listen_address("127.0.0.1:0");
  auto handle = start_gateway_server(config, build_gateway_router(state_));
  if (!handle) throw std::runtime_error(handle.error().chain());
  handle_.emplace(std::move(handle).value());
  const auto port = handle_->bound_port_for_testing();
  if (!port) throw std::runtime_error("the gateway could not bind a loopback port");
  port_ = *port;
}

LoopbackGateway::~LoopbackGateway() {
  handle_.reset();
  for (const auto& session : state_.workspace->registry().list_sessions())
    (void)state_.workspace->registry().close_session(session.id);
}

double percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  // The index is rounded down: ten samples at 0.5 give 4.5, so index 4, the fifth smallest.
  const auto index = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
  return samples[index];
}

std::string last_written_line(const std::string& plain_text) {
  // For "a\nb  \n\n" the last written character is the b at 2 and the newline before it is at 1,
  // so "b" is returned.
  std::size_t end = plain_text.find_last_not_of(" \n");
  if (end == std::string::npos) return {};
  const std::size_t start = plain_text.rfind('\n', end);
  return plain_text.substr(start == std::string::npos ? 0 : start + 1,
                           end + 1 - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace brovanthe::bench
