#pragma once

#include <string>

#include "app/program/desktop_address.h"
#include "protocol/pairing_replies.h"

namespace brovanthe {

// The lines of standard output that tell where other devices (a phone on the
// LAN) open the desktop page and the control page: the pairing base of the
// gateway's info. Empty when that is this machine's own address or unknown.
std::string other_devices_notice(const DesktopAddress& address, const GatewayInfo& info);

}  // namespace brovanthe
