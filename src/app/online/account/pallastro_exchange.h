#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/online/account/pallastro_account.h"
#include "app/online/account/pallastro_replies.h"
#include "app/online/exchange/online_exchange.h"
#include "base/result.h"

namespace brovanthe {

// One request to the account service. Its word names the operation in every error text:
// "Pallastro {word} request failed: {}" (not sent), "failed to read Pallastro {word} response: {}",
// "Pallastro {word} failed: {status} {body}", "invalid Pallastro {word} response: {}; {body}". The body
// is quoted to 200 characters, and not at all (nor the space or "; " before it) from a reply that
// carries a token.
struct PallastroRequest {
  std::string_view word;
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> json_body;
  bool secret_reply = false;
};

// The account service's words for a failure of the request.
ExchangeWording pallastro_wording(std::string_view word);

// The envelope's failures past the reading: a code other than 0 (the service's message, even empty,
// else "Pallastro {word} failed"), and no data where data is needed.
std::string pallastro_refusal(std::string_view word, const std::optional<std::string>& message);
Error pallastro_missing_data(std::string_view word);

// The whole exchange with the account's base URL: the reply's payload, or none when the envelope
// carried no data.
template <typename Payload>
Result<std::optional<Payload>> pallastro_exchange(OnlineExchange& exchange, const PallastroAccount& account,
                                                  const PallastroRequest& request) {
  ExchangeRequest sent{request.method, account.base_url + request.path, request.headers, request.json_body};
  sent.secret_reply = request.secret_reply;
  const ExchangeWording wording = pallastro_wording(request.word);
  auto envelope =
      exchange.read<PallastroEnvelope<Payload>>(sent, wording, PallastroEnvelope<Payload>::deserialize);
  if (!envelope) return std::move(envelope).error();
  if (envelope->code != 0)
    return wording({ExchangeStage::refused, pallastro_refusal(request.word, envelope->message)});
  return std::move(envelope->data);
}

// The exchange of a request whose reply must carry data.
template <typename Payload>
Result<Payload> pallastro_exchange_data(OnlineExchange& exchange, const PallastroAccount& account,
                                        const PallastroRequest& request) {
  auto data = pallastro_exchange<Payload>(exchange, account, request);
  if (!data) return std::move(data).error();
  if (!data->has_value()) return pallastro_missing_data(request.word);
  return std::move(**data);
}

// The client token's headers: X-Client-Token, and Authorization "Bearer {token}" when asked for.
std::vector<std::pair<std::string, std::string>> client_token_headers(const std::string& token,
                                                                      bool with_authorization);

}  // namespace brovanthe
