#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brovanthe {

struct HttpHeader {
  std::string name;
  std::string value;
};

// One HTTP request as a route handler sees it.
struct GatewayRequest {
  std::string method;  // as sent, e.g. "GET"
  std::string path;    // the target without its query, still percent-encoded
  std::vector<HttpHeader> headers;
  // The route's `:name` segments, percent-decoded, in pattern order.
  std::vector<std::pair<std::string, std::string>> path_params;
  std::string body;  // empty for routes that do not read their body

  // The first header of that name, compared without regard to ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
  // The decoded path parameter, or "" when the route has none of that name.
  std::string_view path_param(std::string_view name) const;
};

}  // namespace brovanthe
