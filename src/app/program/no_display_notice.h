#pragma once

#include <string>

#include "app/program/desktop_address.h"
#include "protocol/pairing_replies.h"

namespace brovanthe {

// What standard output gets when there is no display to show the window on: the
// desktop page and the control page on this machine, and where other devices
// reach them (the pairing base of the gateway's info) when that is elsewhere.
std::string no_display_notice(const DesktopAddress& address, const GatewayInfo& info);

}  // namespace brovanthe
