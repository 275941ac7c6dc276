#pragma once

#include <string>
#include <vector>

#include "remote_gateway/core/gateway_request.h"

namespace brovanthe {

inline constexpr const char* kPlainTextContentType = "text/plain; charset=utf-8";
inline constexpr const char* kJsonContentType = "application/json";

// What a route handler answers. The HTTP layer adds Content-Length, the CORS
// headers and, for HEAD, drops the body.
struct GatewayResponse {
  unsigned status = 200;
  std::string content_type;  // empty: no Content-Type header
  std::string body;
  std::vector<HttpHeader> headers;

  static GatewayResponse plain_text(unsigned status, std::string text);
  static GatewayResponse json(unsigned status, std::string json_text);
  static GatewayResponse empty(unsigned status);
};

}  // namespace brovanthe
