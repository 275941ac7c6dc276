#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovanthe {

// The proxy exceptions for a program that sends a token to `url`: when the URL is plain http to
// this machine, a proxy would carry the token across the network in clear, so its host is added to
// the user's own exceptions (the entries of `no_proxy`, then those of `NO_PROXY` not among them,
// comma-separated). None for any other URL: the user's settings stand as they are.
std::optional<std::string> no_proxy_with_loopback_host(std::string_view url,
                                                       const std::optional<std::string>& no_proxy,
                                                       const std::optional<std::string>& no_proxy_capitals);

}  // namespace brovanthe
