/*
 * Pins the JSON text of the pairing result and the gateway info, including the nested pairing
 * object. Members are filled by position, so the expected texts also tie the declared order of the
 * fields to the order of the keys.
 */
#include "protocol/pairing_replies.h"

#include <gtest/gtest.h>

#include <string>

#include "written_json.h"

namespace brovanthe {
namespace {

TEST(PairingRepliesTest, WritesEveryMemberInDeclaredOrder) {
  EXPECT_EQ(written_json(PairingResult{false, "", "controller limit reached"}),
            R"({"accepted":false,"session_id":"","reason":"controller limit reached"})");
  // An absent reason is written as null and keeps its key, while the accepted flag has no say in
  // which members appear.
  EXPECT_EQ(written_json(PairingResult{true, "d-1", std::nullopt}),
            R"({"accepted":true,"session_id":"d-1","reason":null})");

  const PairingInfo pairing{"http://192.168.1.5:8787/control?device_id=d-1&token=d-1-17f", "d-1-17f",
                            "http://192.168.1.5:8787/control?device_id=d-1&token=d-1-17f"};
  EXPECT_EQ(
      written_json(GatewayInfo{"0.0.0.0:8787", std::nullopt, pairing, false, 0, "i-1"}),
      R"({"listen":"0.0.0.0:8787","public_url":null,"pairing":{)"
      R"("pairing_url":"http://192.168.1.5:8787/control?device_id=d-1&token=d-1-17f",)"
      R"("token":"d-1-17f","qr_payload":"http://192.168.1.5:8787/control?device_id=d-1&token=d-1-17f"},)"
      R"("remote_enabled":false,"active_controllers":0,"instance_id":"i-1"})");
  // The other extremes: a public URL that is present, empty pairing texts that stay "" instead of
  // turning null, and a 64-bit count at its maximum, written digit for digit.
  EXPECT_EQ(written_json(GatewayInfo{"[::1]:1", "https://gw.example/", {"", "", ""}, true, UINT64_MAX, ""}),
            R"({"listen":"[::1]:1","public_url":"https://gw.example/",)"
            R"("pairing":{"pairing_url":"","token":"","qr_payload":""},)"
            R"("remote_enabled":true,"active_controllers":18446744073709551615,"instance_id":""})");
}

}  // namespace
}  // namespace brovanthe
