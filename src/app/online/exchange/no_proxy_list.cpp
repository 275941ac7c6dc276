/*
 * Decides from the URL alone whether a token would go over plain http to this machine, and if so
 * builds the merged exception list. The user's two lists and the host pass through the same
 * splitting and duplicate check, so the first appearance fixes an entry's place.
 */
#include "app/online/exchange/no_proxy_list.h"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <vector>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

std::optional<std::string> loopback_http_host(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || parsed->scheme_id() != boost::urls::scheme::http) return std::nullopt;
  switch (parsed->host_type()) {
    case boost::urls::host_type::ipv4:
      // The top byte alone decides, so the whole 127 block counts as loopback.
      if ((parsed->host_ipv4_address().to_uint() >> 24) != 127) return std::nullopt;
      return parsed->host_ipv4_address().to_string();
    case boost::urls::host_type::ipv6:
      if (!parsed->host_ipv6_address().is_loopback()) return std::nullopt;
      return parsed->host_ipv6_address().to_string();
    case boost::urls::host_type::name:
      if (parsed->encoded_host() != "localhost") return std::nullopt;
      return std::string("localhost");
    default:
      return std::nullopt;
  }
}

void add_entries(std::vector<std::string>& entries, const std::optional<std::string>& list) {
  if (!list) return;
  std::string_view rest = *list;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view entry = trim_white_space(rest.substr(0, comma));
    // Blank entries and exact repeats are dropped: "a, ,b,a" adds a and b.
    if (!entry.empty() && std::find(entries.begin(), entries.end(), entry) == entries.end()) {
      entries.emplace_back(entry);
    }
    // Without a comma the rest must be emptied here: npos + 1 wraps to 0, and the same text would
    // be read forever.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
}

}  // namespace

std::optional<std::string> no_proxy_with_loopback_host(std::string_view url,
                                                       const std::optional<std::string>& no_proxy,
                                                       const std::optional<std::string>& no_proxy_capitals) {
  auto host = loopback_http_host(url);
  if (!host) return std::nullopt;
  std::vector<std::string> entries;
  add_entries(entries, no_proxy);
  add_entries(entries, no_proxy_capitals);
  // The host goes last: "a,b" and "b,c" with localhost give "a,b,c,localhost".
  add_entries(entries, host);
  std::string joined;
  for (const std::string& entry : entries) {
    if (!joined.empty()) joined += ',';
    joined += entry;
  }
  return joined;
}

}  // namespace brovanthe
