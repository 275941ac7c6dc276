#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "remote_gateway/core/gateway_state.h"
#include "remote_gateway/http/route.h"

namespace brovanthe {

struct RouteMatch {
  enum class Outcome { found, not_found, method_not_allowed, bad_parameter };

  Outcome outcome = Outcome::not_found;
  const Route* route = nullptr;                             // when found
  std::vector<std::pair<std::string, std::string>> params;  // when found, decoded
  std::string detail;  // allowed methods (405) or the decoding failure (400)
};

// The route table: exact segments and `:name` parameters, matched on the
// still-encoded path, so an encoded "/" stays inside its segment.
class Router {
 public:
  explicit Router(GatewayState state = {});

  void add(Route route);
  // HEAD is looked up as GET.
  RouteMatch match(std::string_view method, std::string_view path) const;
  // Handed to every request by reference: a copy per request would copy the
  // configuration's texts and touch shared counters every I/O thread touches.
  const GatewayState& state() const { return state_; }

 private:
  struct Entry {
    Route route;
    std::vector<std::string> segments;  // the pattern's, split once
  };

  std::vector<Entry> routes_;
  GatewayState state_;
};

// Percent-decodes a path segment; malformed escapes stay as written. Fails
// when the result is not UTF-8.
Result<std::string> decode_path_segment(std::string_view segment);

}  // namespace brovanthe
