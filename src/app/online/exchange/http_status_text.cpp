/*
 * Formats an HTTP status for error texts, taking the reason phrase from Beast's table.
 */
#include "app/online/exchange/http_status_text.h"

#include <fmt/format.h>

#include <boost/beast/http/status.hpp>

namespace brovanthe {

namespace {

// Codes that Beast names but the standard registry does not: nginx's own.
bool is_nonstandard(int status) { return status == 444 || status == 499 || status == 599; }

}  // namespace

std::string http_status_text(int status) {
  namespace http = boost::beast::http;
  // Negative numbers are caught before the cast to unsigned. Beast maps codes it does not know to
  // unknown, so 444, 799 and -1 share one form, as in "444 <unknown status code>".
  const http::status known = status < 0 || is_nonstandard(status)
                                 ? http::status::unknown
                                 : http::int_to_status(static_cast<unsigned>(status));
  if (known == http::status::unknown) return fmt::format("{} <unknown status code>", status);
  const auto reason = http::obsolete_reason(known);
  return fmt::format("{} {}", status, std::string_view(reason.data(), reason.size()));
}

}  // namespace brovanthe
