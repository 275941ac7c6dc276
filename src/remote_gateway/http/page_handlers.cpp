/*
 * Answers the page routes with a page served for the state's `ui_locale`, converted to the
 * gateway's own response type.
 */
#include "remote_gateway/http/page_handlers.h"

#include <utility>

#include "base/ascii_text.h"
#include "pages/page_replies.h"

namespace brovanthe {
namespace {

// Takes the page by value so that its body and header texts can be moved out instead of copied.
GatewayResponse to_gateway_response(pages::PageResponse page) {
  GatewayResponse response{static_cast<unsigned>(page.status), {}, std::move(page.body), {}};
  for (auto& [name, value] : page.headers) {
    // The content type has its own field in the response, so it is kept out of the general
    // headers.
    if (equals_ignoring_ascii_case(name, "Content-Type")) {
      response.content_type = std::move(value);
    } else {
      response.headers.push_back({std::move(name), std::move(value)});
    }
  }
  return response;
}

}  // namespace

GatewayResponse control_page_handler(const GatewayRequest&, const GatewayState& state) {
  return to_gateway_response(pages::serve_control_page(state.ui_locale));
}

GatewayResponse desktop_page_handler(const GatewayRequest&, const GatewayState& state) {
  return to_gateway_response(pages::serve_desktop_page(state.ui_locale));
}

}  // namespace brovanthe
