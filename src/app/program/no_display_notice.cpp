/*
 * Lists the two pages under the gateway's own origin, then appends whatever other_devices_notice
 * returns, which is empty when other devices have no address of their own.
 */
#include "app/program/no_display_notice.h"

#include "app/program/other_devices_notice.h"

namespace brovanthe {

std::string no_display_notice(const DesktopAddress& address, const GatewayInfo& info) {
  const std::string& local = address.gateway_origin;
  std::string text = "No display: serving without a window. Open the pages in a browser:\n";
  text += "  desktop page  " + local + "/desktop\n";
  text += "  control page  " + local + "/control\n";
  text += other_devices_notice(address, info);
  text += "Stop with Ctrl+C.\n";
  return text;
}

}  // namespace brovanthe
