#pragma once

#include "remote_gateway/http/router.h"

namespace brovanthe {

// POST /api/velmora/:action: DesktopGames. Any JSON body; the percent-decoded action and
// the value reach the operation unchanged.
void add_desktop_games_routes(Router& router);

}  // namespace brovanthe
