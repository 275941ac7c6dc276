#pragma once

#include "remote_gateway/http/router.h"

namespace brovanthe {

// POST /api/desktop/pick-dir, open-history and delete-history: DesktopHistory.
void add_desktop_history_routes(Router& router);

}  // namespace brovanthe
