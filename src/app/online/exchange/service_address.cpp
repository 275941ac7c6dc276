/*
 * Judges from a URL's text alone whether it points to this machine and whether a service may be
 * contacted at it. Each public function parses the text anew and leaves the host to is_loopback,
 * which compares it without looking up a name.
 */
#include "app/online/exchange/service_address.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace brovanthe {
namespace {

bool is_loopback(const boost::urls::url_view& url) {
  switch (url.host_type()) {
    case boost::urls::host_type::ipv4:
      return (url.host_ipv4_address().to_uint() >> 24) == 127;
    case boost::urls::host_type::ipv6:
      return url.host_ipv6_address().is_loopback();
    case boost::urls::host_type::name:
      // An exact, case-sensitive match: "LOCALHOST" does not count as loopback, so plain http to
      // it is refused.
      return url.encoded_host() == "localhost";
    default:
      return false;
  }
}

}  // namespace

bool is_loopback_url_host(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  return parsed && is_loopback(*parsed);
}

bool is_loopback_http_url(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  return parsed && parsed->scheme_id() == boost::urls::scheme::http && is_loopback(*parsed);
}

Result<void> check_service_address(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  // The parser takes "http://127.0.0.1.example.test/" for the host 127.0.0.1 and a path that
  // begins with a dot; libcurl asks the name server for the whole name.
  const bool path_after_host = parsed && parsed->has_authority() && !parsed->encoded_path().empty() &&
                               parsed->encoded_path().front() != '/';
  if (!parsed || path_after_host) return Error("not an absolute URL");
  const boost::urls::scheme scheme = parsed->scheme_id();
  if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) {
    return Error("scheme is not http or https");
  }
  if (!parsed->has_authority() || parsed->encoded_host().empty() ||
      parsed->host_type() == boost::urls::host_type::ipvfuture) {
    return Error("no host");
  }
  if (scheme == boost::urls::scheme::http && !is_loopback(*parsed)) {
    return Error("unencrypted http off this machine");
  }
  return Ok{};
}

}  // namespace brovanthe
