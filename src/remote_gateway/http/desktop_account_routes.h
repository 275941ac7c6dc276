#pragma once

#include "remote_gateway/http/router.h"

namespace brovanthe {

// POST /api/desktop/recharge/balance, activate, payment and traffic: DesktopAccount.
void add_desktop_account_routes(Router& router);

}  // namespace brovanthe
