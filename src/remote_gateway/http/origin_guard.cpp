/*
 * Decides from a request's Host and Origin headers whether it may reach a guarded path. The
 * constructor derives the host and origin of `public_base_url` once, and nothing changes them
 * afterwards. admits() checks the Host first and then compares the Origin with that same Host, so
 * the second check relies on the first.
 */
#include "remote_gateway/http/origin_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <boost/url/parse.hpp>

#include "base/ascii_text.h"
#include "remote_gateway/core/pairing_origin.h"

namespace brovanthe {
namespace {

// False for empty text, so a Host that ends in a bare colon, such as "localhost:", is refused.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// inet_pton needs a terminated string, hence the copy; 16 bytes hold an IPv6 address, the larger
// of the two families.
bool is_ip_literal(std::string_view text, int family) {
  unsigned char address[16];
  return ::inet_pton(family, std::string(text).c_str(), address) == 1;
}

// The origin a browser would send for pages under `url`: lower-case scheme and
// host, the port only when it is not the scheme's default.
std::optional<std::string> origin_of(const boost::urls::url_view& url) {
  if (!url.has_authority() || url.encoded_host().empty()) return std::nullopt;
  const std::string scheme = ascii_lowercase(url.scheme());
  std::string origin = scheme + "://" + ascii_lowercase(url.encoded_host());
  const bool default_port =
      (scheme == "http" && url.port_number() == 80) || (scheme == "https" && url.port_number() == 443);
  if (url.has_port() && !url.port().empty() && !default_port) origin += ":" + std::string(url.port());
  return origin;
}

}  // namespace

OriginGuard::OriginGuard(const GatewayConfig& config) : rules_(config.cors_origins) {
  if (!config.public_base_url) return;
  const auto url = boost::urls::parse_uri(*config.public_base_url);
  // With no usable URL both public values stay unset, and host_allowed() then accepts just IP
  // literals and `localhost`.
  if (!url) return;
  public_origin_ = origin_of(*url);
  if (public_origin_) public_host_ = ascii_lowercase(url->encoded_host());
}

bool OriginGuard::guards(std::string_view path) {
  return path == "/ws" || path == "/api" || path.starts_with("/api/");
}

bool OriginGuard::admits(const GatewayRequest& request) const {
  const auto host = request.header("Host");
  if (!host || !host_allowed(*host)) return false;
  const auto origin = request.header("Origin");
  return !origin || origin_allowed(*origin, *host);
}

GatewayResponse OriginGuard::refusal() {
  return GatewayResponse::json(403, R"({"error":"origin not allowed"})");
}

bool OriginGuard::host_allowed(std::string_view host) const {
  if (host.starts_with('[')) {
    // For "[::1]:8080" `close` is 4, `rest` is ":8080" and the address tested is "::1".
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    const auto rest = host.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && all_digits(rest.substr(1)))) return false;
    return is_ip_literal(host.substr(1, close - 1), AF_INET6);
  }
  // An IPv6 address without brackets fails here: "::1" loses ":1" as if it were a port, and the
  // ":" left matches nothing.
  if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    if (!all_digits(host.substr(colon + 1))) return false;
    host = host.substr(0, colon);
  }
  return is_ip_literal(host, AF_INET) || equals_ignoring_ascii_case(host, "localhost") ||
         (public_host_ && equals_ignoring_ascii_case(host, *public_host_));
}

bool OriginGuard::origin_allowed(std::string_view origin, std::string_view host) const {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (origin.size() == scheme.size() + host.size() && origin.starts_with(scheme) &&
        origin.ends_with(host)) {
      return true;
    }
  }
  if (public_origin_ && origin == *public_origin_) return true;
  return check_pairing_origin(rules_, origin).ok();
}

}  // namespace brovanthe
