/*
 * Compares the console text for a start without a window. It draws on two sources: the lines for
 * this machine come from desktop_address, those for other devices from the pairing URL in
 * GatewayInfo.
 */
#include "app/program/no_display_notice.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

GatewayInfo info_with_pairing_url(std::string url) {
  GatewayInfo info;
  info.pairing.pairing_url = std::move(url);
  return info;
}

TEST(NoDisplayNotice, NamesBothPagesHereAndFromOtherDevices) {
  const DesktopAddress address = desktop_address(*parse_listen_address("0.0.0.0:48080"));
  // Of the pairing URL only the origin is used for both pages; its device_id and token do not
  // appear in the notice.
  EXPECT_EQ(no_display_notice(address,
                              info_with_pairing_url("http://192.168.1.20:48080/control?device_id=d&token=t")),
            "No display: serving without a window. Open the pages in a browser:\n"
            "  desktop page  http://127.0.0.1:48080/desktop\n"
            "  control page  http://127.0.0.1:48080/control\n"
            "From other devices:\n"
            "  desktop page  http://192.168.1.20:48080/desktop\n"
            "  control page  http://192.168.1.20:48080/control\n"
            "Stop with Ctrl+C.\n");
}

// Listening on loopback alone, or without a usable pairing link, there is nothing else to name.
TEST(NoDisplayNotice, LeavesOutOtherDevicesWhenTheyWouldReachTheSameAddress) {
  const DesktopAddress address = desktop_address(*parse_listen_address("127.0.0.1:8787"));
  // Three ways to have no second address: a link with the same origin as the local pages, no link
  // at all, and text that is no URL. The local lines must still be there in each case.
  for (const char* url : {"http://127.0.0.1:8787/control?device_id=d&token=t", "", "not a url"}) {
    const std::string notice = no_display_notice(address, info_with_pairing_url(url));
    EXPECT_EQ(notice.find("other devices"), std::string::npos) << url;
    EXPECT_NE(notice.find("  desktop page  http://127.0.0.1:8787/desktop\n"), std::string::npos) << url;
  }
}

}  // namespace
}  // namespace brovanthe
