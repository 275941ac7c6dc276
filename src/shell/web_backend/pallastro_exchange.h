#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/https_client.h"
#include "shell/web_backend/pallastro_account.h"
#include "shell/web_backend/pallastro_replies.h"

namespace brovanthe {

// One request to the account service. Its word names the operation in every error text:
// "Pallastro {word} request failed: {}", "Pallastro {word} failed: {status} {body}", ...
struct PallastroRequest {
  std::string_view word;
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> json_body;
};

// Sends the request to the account's base URL and gives the body of a 2xx reply. Every other
// outcome is an error: not sent (request failed), body unreadable, or a status outside 200-299.
Result<std::string> pallastro_reply_body(platform::HttpsClient& client, const PallastroAccount& account,
                                         const PallastroRequest& request);

// The envelope's failures: a body that does not read, a code other than 0 (the service's message,
// even empty, else "Pallastro {word} failed"), and no data where data is needed.
Error pallastro_invalid_reply(std::string_view word, const JsonError& error, std::string_view body);
Error pallastro_refusal(std::string_view word, const std::optional<std::string>& message);
Error pallastro_missing_data(std::string_view word);

// The whole exchange: the reply's payload, or none when the envelope carried no data.
template <typename Payload>
Result<std::optional<Payload>> pallastro_exchange(platform::HttpsClient& client,
                                                  const PallastroAccount& account,
                                                  const PallastroRequest& request) {
  auto body = pallastro_reply_body(client, account, request);
  if (!body) return std::move(body).error();
  auto envelope = PallastroEnvelope<Payload>::deserialize(*body);
  if (!envelope) return pallastro_invalid_reply(request.word, envelope.error(), *body);
  if (envelope->code != 0) return pallastro_refusal(request.word, envelope->message);
  return std::move(envelope->data);
}

// The exchange of a request whose reply must carry data.
template <typename Payload>
Result<Payload> pallastro_exchange_data(platform::HttpsClient& client, const PallastroAccount& account,
                                        const PallastroRequest& request) {
  auto data = pallastro_exchange<Payload>(client, account, request);
  if (!data) return std::move(data).error();
  if (!data->has_value()) return pallastro_missing_data(request.word);
  return std::move(**data);
}

// The client token's headers: X-Client-Token, and Authorization "Bearer {token}" when asked for.
std::vector<std::pair<std::string, std::string>> client_token_headers(const std::string& token,
                                                                      bool with_authorization);

}  // namespace brovanthe
