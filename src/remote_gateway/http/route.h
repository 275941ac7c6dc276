#pragma once

#include <functional>
#include <string>
#include <utility>

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/core/gateway_state.h"

namespace brovanthe {

using RouteHandler = std::function<GatewayResponse(const GatewayRequest& request, const GatewayState& state)>;

// Whether the HTTP layer reads the body for the handler. A JSON route's body is
// refused (415, 413) before it is read; any other route's body is skipped.
enum class RequestBody { ignored, json };

// Handlers that may block for long (native dialogs, HTTPS calls, archive
// steps) run on the blocking pool so they never hold an I/O thread. A handler
// whose answer is mostly made already but now and then takes milliseconds to
// make runs on the I/O thread only while its `ready` says the answer is made.
enum class RouteExecution { io_thread, blocking_pool, io_thread_when_ready };

using RouteReady = std::function<bool(const GatewayState& state)>;

// Blocking requests of one non-empty key, while one of them waits for a worker or runs on it, are
// answered by that one's run: a double click does its work once, and the requests that join it
// take no worker. Asked on the I/O thread with the request read whole, so it must be quick.
using RouteJoin = std::function<std::string(const GatewayRequest& request, const GatewayState& state)>;

struct Route {
  std::string method;   // "GET" routes also answer HEAD
  std::string pattern;  // segments; ":name" matches one segment
  RequestBody body = RequestBody::ignored;
  RouteExecution execution = RouteExecution::io_thread;
  RouteHandler handler{};
  RouteReady ready{};  // for io_thread_when_ready
  RouteJoin join{};    // for blocking_pool; none runs each request on its own
};

inline Route route(const char* method, const char* pattern, RouteHandler handler,
                   RequestBody body = RequestBody::ignored) {
  return {.method = method, .pattern = pattern, .body = body, .handler = std::move(handler)};
}

// Desktop operations may hold their thread for long (folder dialog, HTTPS
// calls, a transcript searched for on disk); a busy session's whole snapshot
// takes milliseconds to draw and write.
inline Route blocking_route(const char* method, const char* pattern, RouteHandler handler,
                            RequestBody body = RequestBody::ignored) {
  return {.method = method,
          .pattern = pattern,
          .body = body,
          .execution = RouteExecution::blocking_pool,
          .handler = std::move(handler)};
}

}  // namespace brovanthe
