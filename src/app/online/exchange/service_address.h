#pragma once

#include <string_view>

#include "base/result.h"

namespace brovanthe {

// Whether a URL's host names this machine: "localhost", 127.0.0.0/8 or ::1.
bool is_loopback_url_host(std::string_view url);

// Whether `url` is plain http to this machine: the one kind of service address sent past any proxy,
// which would take it across the network in clear.
bool is_loopback_http_url(std::string_view url);

// Whether `url` may be an online service's address, as tokens and passwords travel with its
// requests: only when it says for certain where they go, and that they go encrypted. Anything
// else is refused: "not an absolute URL" (libcurl would guess a scheme for it), "scheme is not
// http or https", "no host", and "unencrypted http off this machine" (http only for loopback).
// No error quotes the URL, whose query may hold a token.
Result<void> check_service_address(std::string_view url);

}  // namespace brovanthe
