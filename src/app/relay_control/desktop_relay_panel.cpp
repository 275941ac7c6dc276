/*
 * Fills the page's panel state from the relay handle, leaving the handle untouched; text of white
 * space alone counts as absent for the LAN address, the link and the token.
 */
#include "app/relay_control/desktop_relay_panel.h"

#include "app/relay_control/pairing_qr_code.h"
#include "base/utf8_text.h"

namespace brovanthe {

DesktopRelayState desktop_relay_panel(const RelayHandle& handle, std::string_view lan_base_url) {
  DesktopRelayState panel;
  panel.enabled = handle.enabled || !trim_white_space(lan_base_url).empty();
  panel.status = handle.status;
  panel.pairing_link = relay_pairing_link(handle).value_or("");
  // A link too long to encode leaves the picture empty while the link itself is still shown.
  if (!trim_white_space(panel.pairing_link).empty())
    panel.pairing_qr_svg = pairing_qr_data_url(panel.pairing_link);
  panel.business_token_ready = !trim_white_space(handle.business_token).empty();
  panel.auth_required = !panel.business_token_ready;
  panel.captcha_key = handle.captcha_key;
  panel.captcha_image = handle.captcha_image.value_or("");
  panel.bound_base_url = handle.bound_base_url;
  panel.bound_host_device_id = handle.bound_host_device_id;
  return panel;
}

}  // namespace brovanthe
