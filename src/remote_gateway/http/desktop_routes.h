#pragma once

#include "remote_gateway/http/router.h"

namespace brovanthe {

// The desktop routes, one feature of the DesktopIntegration at a time: each reads its body
// (refusing a bad one first), answers 501 without its feature, else calls one operation and
// answers 200 with its value or 400 with its error's outermost message. Some operations block
// for long (folder dialog, HTTPS calls), so these run on the gateway's blocking pool.
void add_desktop_routes(Router& router);

}  // namespace brovanthe
