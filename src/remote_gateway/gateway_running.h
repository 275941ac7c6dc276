#pragma once

// Internal to the gateway: what a GatewayHandle owns while the server runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

#include "remote_gateway/blocking_pool.h"
#include "remote_gateway/one_shot.h"

namespace brovanthe {

using ShutdownChannel = OneShot<std::monostate>;
// The bound port once served, or nullopt when the gateway thread could not serve.
using BindChannel = OneShot<std::optional<std::uint16_t>>;

struct GatewayRunning {
  explicit GatewayRunning(std::size_t blocking_threads) : blocking(blocking_threads) {}

  std::shared_ptr<ShutdownChannel> shutdown = std::make_shared<ShutdownChannel>();
  std::shared_ptr<BindChannel> bound = std::make_shared<BindChannel>();
  // Served by the gateway thread, which joins its workers before it ends.
  BlockingPool blocking;
  std::thread thread;

  // A send after the thread has ended (no runtime) is simply never received.
  ~GatewayRunning() {
    shutdown->send({});
    if (thread.joinable()) thread.join();
  }
};

}  // namespace brovanthe
