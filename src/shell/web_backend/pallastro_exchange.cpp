/*
 * Carries out the untyped half of an account service exchange: it sends the request, sorts the
 * outcome into a body or an error, and words the errors. The header's templates call it first,
 * then parse the body and use the remaining error builders for what the envelope says.
 */
#include "shell/web_backend/pallastro_exchange.h"

#include <fmt/format.h>

#include "shell/web_backend/http_status_text.h"

namespace brovanthe {

Result<std::string> pallastro_reply_body(platform::HttpsClient& client, const PallastroAccount& account,
                                         const PallastroRequest& request) {
  auto response =
      client.send({request.method, account.base_url + request.path, request.headers, request.json_body});
  if (!response) {
    return Error(fmt::format("Pallastro {} request failed: {}", request.word, response.error().message()));
  }
  // Checked before the status, so a 500 whose body broke off is reported as a read failure, not as
  // a 500.
  if (response->body_error) {
    return Error(
        fmt::format("failed to read Pallastro {} response: {}", request.word, *response->body_error));
  }
  // 204 passes and 302 fails; the reply's body goes whole into the error text.
  if (response->status < 200 || response->status > 299) {
    return Error(fmt::format("Pallastro {} failed: {} {}", request.word, http_status_text(response->status),
                             response->body));
  }
  // The explicit move is needed: a member of a local is not moved implicitly on return and would
  // be copied.
  return std::move(response->body);
}

Error pallastro_invalid_reply(std::string_view word, const JsonError& error, std::string_view body) {
  return Error(fmt::format("invalid Pallastro {} response: {}; {}", word, error.text(), body));
}

Error pallastro_refusal(std::string_view word, const std::optional<std::string>& message) {
  if (message) return Error(*message);
  return Error(fmt::format("Pallastro {} failed", word));
}

Error pallastro_missing_data(std::string_view word) {
  return Error(fmt::format("Pallastro {} response missing data", word));
}

std::vector<std::pair<std::string, std::string>> client_token_headers(const std::string& token,
                                                                      bool with_authorization) {
  std::vector<std::pair<std::string, std::string>> headers{{"X-Client-Token", token}};
  if (with_authorization) headers.emplace_back("Authorization", "Bearer " + token);
  return headers;
}

}  // namespace brovanthe
