/*
 * Both functions end in json_response, so an error reply has the same compact JSON form as a
 * successful one.
 */
#include "remote_gateway/http/api_replies.h"

#include "protocol/api_error_body.h"

namespace brovanthe {

GatewayResponse api_error_response(unsigned status, std::string message) {
  return json_response(status, ApiErrorBody{std::move(message)});
}

GatewayResponse desktop_unavailable_response() {
  return api_error_response(501, "desktop integration unavailable");
}

}  // namespace brovanthe
