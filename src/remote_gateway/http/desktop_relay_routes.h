#pragma once

#include "remote_gateway/http/router.h"

namespace brovanthe {

// POST /api/desktop/relay-login and refresh-pairing: DesktopRelayControl.
void add_desktop_relay_routes(Router& router);

}  // namespace brovanthe
