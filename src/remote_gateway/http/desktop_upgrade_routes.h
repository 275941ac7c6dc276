#pragma once

#include "remote_gateway/http/router.h"

namespace brovanthe {

// POST /api/desktop/confirm-upgrade and dismiss-upgrade: DesktopUpgrade.
void add_desktop_upgrade_routes(Router& router);

}  // namespace brovanthe
