#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "remote_gateway/core/gateway_request.h"
#include "remote_gateway/core/gateway_response.h"
#include "remote_gateway/http/cors_policy.h"
#include "remote_gateway/http/origin_guard.h"
#include "remote_gateway/http/router.h"

namespace brovanthe {

// Everything between an HTTP connection and the route handlers, free of any
// socket: preflights, the origin guard, routing, body refusals, running the
// handler and the CORS headers on every answer.
class RequestPipeline {
 public:
  RequestPipeline(Router router, CorsPolicy cors, OriginGuard guard);

  // Decided from the request's head alone: the answer to send, or the route
  // that answers (its path parameters then stored in `head`).
  struct Admission {
    std::optional<GatewayResponse> answer;
    const Route* route = nullptr;
  };
  Admission admit(GatewayRequest& head) const;

  // Runs the route's handler on the complete request. Any exception it throws
  // ends only this request, as a 500. `body_length` counts every byte
  // received, also those beyond the JSON limit that were not kept.
  GatewayResponse run(const Route& route, const GatewayRequest& request, std::size_t body_length) const;
  // Whether run() may be called on the I/O thread for the route now (RouteExecution).
  bool runs_on_io_thread(const Route& route) const;

  // The blocking pool's part, which requests joined to one share: run() without the CORS headers,
  // which finish() adds for each request.
  GatewayResponse answer(const Route& route, const GatewayRequest& request, std::size_t body_length) const;
  // 503 {"error":"the program is closing"}, to finish(): for work that shutdown finds still waiting to run.
  static GatewayResponse shutdown_refusal();
  // The key that joins the request to others of its route (RouteJoin); empty when it runs on its own,
  // as a request whose body is refused does.
  std::string join_key(const Route& route, const GatewayRequest& request, std::size_t body_length) const;
  GatewayResponse finish(const GatewayRequest& request, GatewayResponse response) const;

  // The copy of the state handed to a connection upgraded to a WebSocket.
  GatewayState state() const { return router_.state(); }

 private:
  Router router_;
  CorsPolicy cors_;
  OriginGuard guard_;
};

}  // namespace brovanthe
