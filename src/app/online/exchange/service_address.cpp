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

bool is_cleartext_off_loopback(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  return parsed && parsed->scheme_id() == boost::urls::scheme::http && !is_loopback(*parsed);
}

}  // namespace brovanthe
