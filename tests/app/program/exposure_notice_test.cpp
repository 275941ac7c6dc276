/*
 * Runs listen addresses through parse_listen_address and exposure_notice and compares the whole
 * text, so a changed word fails here as much as a changed rule.
 */
#include "app/program/exposure_notice.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

// The gateway asks no one who they are: beyond loopback the console says so, once, with the way
// back to this machine alone.
TEST(ExposureNoticeTest, WarnsOnlyWhenTheGatewayListensBeyondThisMachine) {
  struct Case {
    const char* listen;
    const char* notice;
  };
  const Case cases[] = {
      {"0.0.0.0:48080",
       "Listening on 0.0.0.0:48080: anyone who reaches that port can drive these sessions, shells included; "
       "to keep them to this machine, set listen = \"127.0.0.1:48080\" in the [gateway] table of "
       "agent.toml.\n"},
      {"[::]:8787",
       "Listening on [::]:8787: anyone who reaches that port can drive these sessions, shells included; "
       "to keep them to this machine, set listen = \"127.0.0.1:8787\" in the [gateway] table of "
       "agent.toml.\n"},
      {"192.168.1.20:48080",
       "Listening on 192.168.1.20:48080: anyone who reaches that port can drive these sessions, shells "
       "included; to keep them to this machine, set listen = \"127.0.0.1:48080\" in the [gateway] table of "
       "agent.toml.\n"},
      {"127.0.0.1:48080", ""},
      {"127.0.0.2:9", ""},
      {"[::1]:48080", ""},
  };
  for (const Case& c : cases) {
    const auto listen = parse_listen_address(c.listen);
    // Asserted before the dereference below, as a failed parse has no address to hand on.
    ASSERT_TRUE(listen.ok()) << c.listen;
    EXPECT_EQ(exposure_notice(*listen), c.notice) << c.listen;
  }
}

}  // namespace
}  // namespace brovanthe
