/*
 * Finds the route for a method and path by comparing segments, and decodes the parameters of the
 * route it finds. Paths are split before they are decoded, so an escaped slash cannot change the
 * number of segments.
 */
#include "remote_gateway/http/router.h"

#include <fmt/format.h>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

// Drops one leading slash and keeps empty segments: "/" gives one empty segment and "/a/" gives
// "a" and an empty one, so "/a/" does not match "/a". The views point into `path`, which must
// outlive them.
std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  if (path.starts_with('/')) path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    path.remove_prefix(slash + 1);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parameters by name, or nullopt when the segments do not fit the pattern.
std::optional<std::vector<std::pair<std::string, std::string_view>>> fit_pattern(
    const std::vector<std::string>& pattern, const std::vector<std::string_view>& path) {
  if (pattern.size() != path.size()) return std::nullopt;
  std::vector<std::pair<std::string, std::string_view>> params;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i].starts_with(':')) {
      // A parameter needs text: "/api/terminal/" does not fit "/api/terminal/:session_id".
      if (path[i].empty()) return std::nullopt;
      params.emplace_back(std::string(pattern[i].substr(1)), path[i]);
    } else if (pattern[i] != path[i]) {
      return std::nullopt;
    }
  }
  return params;
}

}  // namespace

Result<std::string> decode_path_segment(std::string_view segment) {
  std::string decoded;
  decoded.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    // Needs two characters after the "%": "%2F" gives 2 * 16 + 15 = 47, a slash, while a final
    // "%2" is kept as written.
    if (segment[i] == '%' && i + 2 < segment.size()) {
      const int high = hex_value(segment[i + 1]);
      const int low = hex_value(segment[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
        continue;
      }
    }
    decoded.push_back(segment[i]);
  }
  // Checked after decoding because escapes can form bytes that are not UTF-8, as "%FF" does.
  if (!is_valid_utf8(decoded))
    return Error(fmt::format("path segment `{}` is not valid UTF-8 once decoded", segment));
  return decoded;
}

Router::Router(GatewayState state) : state_(std::move(state)) {}

void Router::add(Route route) {
  const auto segments = split_segments(route.pattern);
  routes_.push_back({std::move(route), {segments.begin(), segments.end()}});
}

RouteMatch Router::match(std::string_view method, std::string_view path) const {
  const std::string_view wanted = method == "HEAD" ? "GET" : method;
  const auto segments = split_segments(path);
  RouteMatch match;
  // Routes are tried in the order they were added, and the first that fits both path and method
  // wins.
  for (const auto& [route, pattern] : routes_) {
    auto params = fit_pattern(pattern, segments);
    if (!params) continue;
    if (route.method != wanted) {
      // The search goes on, as a later route may have the same path and the wanted method. If none
      // does, GET and POST routes leave "GET, HEAD, POST" as the detail.
      match.outcome = RouteMatch::Outcome::method_not_allowed;
      if (!match.detail.empty()) match.detail += ", ";
      match.detail += route.method == "GET" ? "GET, HEAD" : route.method;
      continue;
    }
    // Points into `routes_`, which add() may reallocate, so a match must not be kept across an
    // add().
    RouteMatch found{RouteMatch::Outcome::found, &route, {}, {}};
    for (const auto& [name, raw] : *params) {
      auto decoded = decode_path_segment(raw);
      // Ends the search at once, even if a later route would fit the path too.
      if (!decoded) return {RouteMatch::Outcome::bad_parameter, nullptr, {}, decoded.error().message()};
      found.params.emplace_back(name, std::move(decoded).value());
    }
    return found;
  }
  return match;
}

}  // namespace brovanthe
