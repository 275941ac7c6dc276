#pragma once

#include <string_view>

namespace brovanthe {

// Whether a URL's host names this machine: "localhost", 127.0.0.0/8 or ::1.
bool is_loopback_url_host(std::string_view url);

// Whether the URL is cleartext http to a host other than this machine: what no online service's
// address may be, since tokens and passwords travel with its requests.
bool is_cleartext_off_loopback(std::string_view url);

}  // namespace brovanthe
