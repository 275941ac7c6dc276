#pragma once

#include <string_view>

#include "app/relay/relay_link.h"
#include "protocol/desktop_state.h"

namespace brovanthe {

// The relay panel of the desktop page: the link's status, the login and captcha, and the pairing
// link with its QR code once a bind code is held. Shown as enabled also when the relay is off but
// the gateway has a LAN address.
DesktopRelayState desktop_relay_panel(const RelayHandle& handle, std::string_view lan_base_url);

}  // namespace brovanthe
