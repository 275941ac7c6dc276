#pragma once

#include <string>

#include "shared/protocol/pairing_replies.h"
#include "shell/web_main/desktop_address.h"

namespace brovanthe {

// The lines of standard output that tell where other devices (a phone on the
// LAN) open the desktop page and the control page: the pairing base of the
// gateway's info. Empty when that is this machine's own address or unknown.
std::string other_devices_notice(const DesktopAddress& address, const GatewayInfo& info);

}  // namespace brovanthe
