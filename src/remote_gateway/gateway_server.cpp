#include "remote_gateway/gateway_server.h"

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <variant>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/close_on_exec.h"
#include "platform/descriptor_limit.h"
#include "remote_gateway/blocking_pool.h"
#include "remote_gateway/connection_tracker.h"
#include "remote_gateway/core/failure_log.h"
#include "remote_gateway/gateway_listener.h"
#include "remote_gateway/gateway_running.h"
#include "remote_gateway/http/request_pipeline.h"
#include "remote_gateway/http_connection.h"
#include "remote_gateway/io_context_pool.h"

namespace brovanthe {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Descriptors kept for what is no connection: the sessions' ptys and pipes,
// files, the runtime's own.
constexpr std::size_t kReservedDescriptors = 2048;

std::size_t connection_cap(const GatewayLimits& limits) {
  if (limits.max_connections != 0) return limits.max_connections;
  const std::size_t descriptors = platform::descriptor_limit();
  return descriptors > 2 * kReservedDescriptors ? descriptors - kReservedDescriptors : descriptors / 2;
}

// The runtime of one gateway thread. Member order is destruction order in
// reverse: the tracker outlives the io_contexts, whose destruction drops the
// coroutines that still refer to it.
class GatewayServer {
 public:
  GatewayServer(const RequestPipeline& pipeline, GatewayLimits limits, BlockingPool& blocking)
      : limits_(limits),
        max_connections_(connection_cap(limits)),
        pipeline_(pipeline),
        blocking_(blocking),
        tracker_([this] { io_.stop(); }),
        freed_memory_(pipeline.state().workspace->registry()),
        io_(limits.io_threads != 0 ? limits.io_threads : std::thread::hardware_concurrency()),
        acceptor_(io_.first()) {}

  void serve(GatewayListener& listener, ShutdownChannel& shutdown, BindChannel& bound) {
    const auto protocol = listener.address().family == ListenAddress::Family::ipv4 ? tcp::v4() : tcp::v6();
    platform::UniqueFd socket = listener.take_socket();
    boost::system::error_code error;
    acceptor_.assign(protocol, socket.get(), error);
    if (error) {
      logger_for(log_targets::kRemoteGateway)
          ->critical("remote gateway cannot take its socket: {}", error.message());
      return;
    }
    socket.release();
    bound.send(listener.port());

    asio::co_spawn(acceptor_.get_executor(), accept_connections(),
                   [](std::exception_ptr failure) { log_failure("accepting connections", failure); });
    shutdown.on_sent([this](const std::monostate&) {
      asio::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        tracker_.stop_all();
      });
    });
    io_.run();
    shutdown.forget_callback();
    // Blocking handlers still running finish, and hand their answers to the joined requests,
    // before the runtime goes away; those not yet begun are answered at once.
    blocking_.workers.join();
  }

 private:
  asio::awaitable<void> accept_connections() {
    while (acceptor_.is_open()) {
      auto [error, socket] = co_await acceptor_.async_accept(io_.next(), asio::as_tuple(asio::use_awaitable));
      if (error == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
      if (error) {
        // Out of descriptors and the like: pause instead of spinning.
        asio::steady_timer pause(acceptor_.get_executor(), std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
        continue;
      }
      // At the cap the connection that has waited longest for a request makes room: idle
      // sockets must not shut out a client that asks something (the health check). With none
      // waiting, those already served go on rather than run out of descriptors.
      if (open_connections_ >= max_connections_ && !tracker_.close_longest_waiting()) {
        boost::system::error_code ignored;
        socket.close(ignored);
        continue;
      }
      platform::set_close_on_exec(socket.native_handle());
      // Each answer is one write and the client awaits it: never hold one back,
      // not even the answer after an interim 100 or a WebSocket reply.
      boost::system::error_code no_delay_error;
      socket.set_option(tcp::no_delay(true), no_delay_error);
      ++open_connections_;
      const auto executor = socket.get_executor();
      asio::co_spawn(
          executor,
          serve_http_connection(std::move(socket), {pipeline_, tracker_, blocking_.workers, blocking_.joined,
                                                    limits_, open_connections_, tracker_.stopping(),
                                                    freed_memory_, blocking_.render_turns}),
          [](std::exception_ptr failure) { log_failure("serving a connection", failure); });
    }
  }

  GatewayLimits limits_;
  std::size_t max_connections_;
  std::atomic<std::size_t> open_connections_{0};
  const RequestPipeline& pipeline_;
  BlockingPool& blocking_;
  ConnectionTracker tracker_;
  FreedMemoryReturn freed_memory_;
  IoContextPool io_;
  tcp::acceptor acceptor_;
};

void gateway_thread_main(GatewayListener listener, RequestPipeline pipeline, GatewayLimits limits,
                         std::shared_ptr<ShutdownChannel> shutdown, std::shared_ptr<BindChannel> bound,
                         BlockingPool& blocking) {
  try {
    GatewayServer server(pipeline, limits, blocking);
    server.serve(listener, *shutdown, *bound);
  } catch (const std::exception& error) {
    logger_for(log_targets::kRemoteGateway)
        ->critical("remote gateway runtime cannot be created: {}", error.what());
  }
  bound->send(std::nullopt);
}

}  // namespace

GatewayHandle serve_gateway(GatewayListener listener, const GatewayConfig& config, Router router,
                            GatewayLimits limits, GatewayInfo info, const EnvironmentSettings& settings) {
  RequestPipeline pipeline(std::move(router),
                           CorsPolicy::from_setting(settings.desktop_cors_any, config.cors_origins),
                           OriginGuard(config));
  auto running = std::make_unique<GatewayRunning>(limits.blocking_threads);
  running->thread = std::thread(gateway_thread_main, std::move(listener), std::move(pipeline), limits,
                                running->shutdown, running->bound, std::ref(running->blocking));
  return GatewayHandle(std::move(running), std::move(info));
}

Result<GatewayHandle> start_gateway_server(const GatewayConfig& config, Router router, GatewayLimits limits,
                                           GatewayInfo info, const EnvironmentSettings& settings) {
  auto listener = GatewayListener::open(config.listen);
  if (!listener) return std::move(listener).error();
  return serve_gateway(std::move(*listener), config, std::move(router), limits, std::move(info), settings);
}

}  // namespace brovanthe
