/*
 * Builds responses by position, as status, content type, body and headers, so reordering the
 * struct's fields means changing these initialisers too.
 */
#include "remote_gateway/core/gateway_response.h"

#include <utility>

namespace brovanthe {

GatewayResponse GatewayResponse::plain_text(unsigned status, std::string text) {
  return {status, kPlainTextContentType, std::move(text), {}};
}

GatewayResponse GatewayResponse::json(unsigned status, std::string json_text) {
  return {status, kJsonContentType, std::move(json_text), {}};
}

GatewayResponse GatewayResponse::empty(unsigned status) { return {status, {}, {}, {}}; }

}  // namespace brovanthe
