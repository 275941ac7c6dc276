/*
 * Supplies the error texts and token headers for requests to the account service.
 * pallastro_wording returns a function that turns the stage at which an exchange failed into an
 * Error, while pallastro_refusal and pallastro_missing_data cover replies that were read but carry
 * a refusal or no data. The templates in the header tie these together.
 */
#include "app/online/account/pallastro_exchange.h"

#include <fmt/format.h>

#include "app/online/exchange/http_status_text.h"

namespace brovanthe {

ExchangeWording pallastro_wording(std::string_view word) {
  // The closure keeps a view of `word`, not a copy, so the text behind it must outlive the
  // closure.
  return [word](const ExchangeFailure& failure) {
    // Joins separator and body so that both vanish together: "; " with the body `oops` gives ";
    // oops", and without a body the result is empty.
    const auto quoted = [&](std::string_view separator) {
      return failure.quoted_body ? std::string(separator) + *failure.quoted_body : std::string();
    };
    switch (failure.stage) {
      case ExchangeStage::not_sent:
        return Error(fmt::format("Pallastro {} request failed: {}", word, failure.reason));
      case ExchangeStage::body_failed:
        return Error(fmt::format("failed to read Pallastro {} response: {}", word, failure.reason));
      case ExchangeStage::status:
        return Error(
            fmt::format("Pallastro {} failed: {}{}", word, http_status_text(failure.status), quoted(" ")));
      case ExchangeStage::unreadable:
        return Error(fmt::format("invalid Pallastro {} response: {}{}", word, failure.reason, quoted("; ")));
      case ExchangeStage::refused:
        // Leaves the switch for the return below it, where the reason is used as it stands:
        // pallastro_refusal has already made it a complete message.
        break;
    }
    return Error(failure.reason);
  };
}

std::string pallastro_refusal(std::string_view word, const std::optional<std::string>& message) {
  if (message) return *message;
  return fmt::format("Pallastro {} failed", word);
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
