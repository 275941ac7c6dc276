/*
 * Takes a request from its head to a finished answer. admit() either answers at once or names the
 * route; run() then calls the handler and finishes its answer. For joined requests the same work
 * is split: join_key() groups them, answer() runs once and finish() completes each one's copy.
 */
#include "remote_gateway/http/request_pipeline.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

#include "base/ascii_text.h"
#include "base/log_targets.h"
#include "base/logging.h"
#include "remote_gateway/http/api_replies.h"
#include "remote_gateway/http/body_refusal.h"

namespace brovanthe {
namespace {

// Gives no value when the header is missing, does not start with a number or overflows size_t.
std::optional<std::size_t> declared_length(const GatewayRequest& request) {
  const auto text = request.header("Content-Length");
  std::size_t length = 0;
  if (!text || std::from_chars(text->data(), text->data() + text->size(), length).ec != std::errc()) {
    return std::nullopt;
  }
  return length;
}

bool has_several_hosts(const GatewayRequest& request) {
  return std::count_if(request.headers.begin(), request.headers.end(), [](const HttpHeader& header) {
           return equals_ignoring_ascii_case(header.name, "Host");
         }) > 1;
}

// Repeats admit()'s body check with the number of bytes received, since a head may declare no
// length.
std::optional<GatewayResponse> refuse_body(const Route& route, const GatewayRequest& request,
                                           std::size_t body_length) {
  if (route.body != RequestBody::json) return std::nullopt;
  return refuse_unreadable_body(request.header("Content-Type"), body_length);
}

// The failure's text goes to the log alone; the client gets a fixed message.
GatewayResponse internal_error(const char* what) {
  logger_for(log_targets::kRemoteGateway)->error("request handler failed: {}", what);
  return GatewayResponse::plain_text(500, "internal server error");
}

}  // namespace

RequestPipeline::RequestPipeline(Router router, CorsPolicy cors, OriginGuard guard)
    : router_(std::move(router)), cors_(std::move(cors)), guard_(std::move(guard)) {}

RequestPipeline::Admission RequestPipeline::admit(GatewayRequest& head) const {
  // Which of two hosts would the origin guard judge? Neither.
  if (has_several_hosts(head))
    return {finish(head, GatewayResponse::plain_text(400, "Duplicate Host header"))};
  // Answered before the guard and the routing, so an OPTIONS request never ends as a 403 or 405
  // here. It is the one answer of admit() that does not pass through finish().
  if (head.method == "OPTIONS") return {cors_.preflight(head)};
  // Comes before routing, so a refused request gets the same 403 whether or not its path has a
  // route.
  if (OriginGuard::guards(head.path) && !guard_.admits(head)) return {finish(head, OriginGuard::refusal())};
  auto match = router_.match(head.method, head.path);
  switch (match.outcome) {
    case RouteMatch::Outcome::not_found:
      return {finish(head, GatewayResponse::empty(404))};
    case RouteMatch::Outcome::method_not_allowed: {
      auto response = GatewayResponse::empty(405);
      response.headers.push_back({"Allow", match.detail});
      return {finish(head, std::move(response))};
    }
    case RouteMatch::Outcome::bad_parameter:
      return {finish(head, GatewayResponse::plain_text(400, "Invalid URL: " + match.detail))};
    case RouteMatch::Outcome::found:
      break;
  }
  if (match.route->body == RequestBody::json) {
    if (auto refusal = refuse_unreadable_body(head.header("Content-Type"), declared_length(head))) {
      return {finish(head, *std::move(refusal))};
    }
  }
  // Handlers read these with path_param(), so admit() has to come before run() or answer() on the
  // same request. The route returned points into `router_`'s table and must not outlive it.
  head.path_params = std::move(match.params);
  return {std::nullopt, match.route};
}

GatewayResponse RequestPipeline::run(const Route& route, const GatewayRequest& request,
                                     std::size_t body_length) const {
  return finish(request, answer(route, request, body_length));
}

GatewayResponse RequestPipeline::answer(const Route& route, const GatewayRequest& request,
                                        std::size_t body_length) const {
  if (auto refusal = refuse_body(route, request, body_length)) return *std::move(refusal);
  try {
    // Catches whatever the handler throws, also what is not a std::exception, so a failure becomes
    // this request's 500 instead of leaving the thread that runs it.
    return route.handler(request, router_.state());
  } catch (const std::exception& failure) {
    return internal_error(failure.what());
  } catch (...) {
    return internal_error("unknown exception");
  }
}

GatewayResponse RequestPipeline::shutdown_refusal() {
  return api_error_response(503, "the program is closing");
}

std::string RequestPipeline::join_key(const Route& route, const GatewayRequest& request,
                                      std::size_t body_length) const {
  // A request with a refused body must not join: it would get the answer of another request's run
  // instead of its own refusal.
  if (!route.join || refuse_body(route, request, body_length)) return {};
  // An empty key has to stay empty, since a prefix would join requests meant to run alone. Key "a"
  // of a POST route "/api/x" becomes "POST /api/x a".
  std::string key = route.join(request, router_.state());
  // Keys of different routes never meet.
  return key.empty() ? key : route.method + " " + route.pattern + " " + key;
}

bool RequestPipeline::runs_on_io_thread(const Route& route) const {
  switch (route.execution) {
    case RouteExecution::io_thread:
      return true;
    case RouteExecution::blocking_pool:
      return false;
    case RouteExecution::io_thread_when_ready:
      // Such a route must set `ready`, as calling an empty std::function throws. It is asked anew
      // on each call because the answer may change between requests.
      return route.ready(router_.state());
  }
  return false;
}

// Works on its own copy of the response, so headers added for one request don't show up in the
// answer of another that shared its run.
GatewayResponse RequestPipeline::finish(const GatewayRequest& request, GatewayResponse response) const {
  cors_.decorate(request, response);
  return response;
}

}  // namespace brovanthe
