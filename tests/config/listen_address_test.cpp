/*
 * Checks parse_listen_address from both sides: texts it must accept, with their printed form and
 * address class, and texts it must refuse. Accepted input is an IPv4 literal or a bracketed IPv6
 * literal, followed by a port from 0 to 65535.
 */
#include "config/listen_address.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(ListenAddressTest, ReadsIpLiteralsWithPorts) {
  struct Case {
    const char* text;
    // Printing normalises the address: [0:0:0:0:0:0:0:1]:80 comes back as [::1]:80.
    const char* shown;
    bool unspecified;
    bool loopback;
  };
  const Case cases[] = {
      {"0.0.0.0:48080", "0.0.0.0:48080", true, false},
      {"127.0.0.1:0", "127.0.0.1:0", false, true},
      {"127.255.0.9:1", "127.255.0.9:1", false, true},
      {"192.168.1.20:65535", "192.168.1.20:65535", false, false},
      {"[::]:48080", "[::]:48080", true, false},
      {"[::1]:8080", "[::1]:8080", false, true},
      {"[0:0:0:0:0:0:0:1]:80", "[::1]:80", false, true},
      {"[::ffff:127.0.0.1]:80", "[::ffff:127.0.0.1]:80", false, true},
      {"[::ffff:192.168.1.20]:80", "[::ffff:192.168.1.20]:80", false, false},
      {"[::127.0.0.1]:80", "[::127.0.0.1]:80", false, false},
      {"[fe80::1%3]:80", "[fe80::1%3]:80", false, false},
  };
  for (const auto& c : cases) {
    auto address = parse_listen_address(c.text);
    // Stops the test on a refusal, because the lines below dereference the result.
    ASSERT_TRUE(address.ok()) << c.text << ": " << address.error().chain();
    EXPECT_EQ(address->to_string(), c.shown) << c.text;
    EXPECT_EQ(address->is_unspecified(), c.unspecified) << c.text;
    EXPECT_EQ(address->is_loopback(), c.loopback) << c.text;
  }
}

TEST(ListenAddressTest, RefusesAnythingButAnIpLiteralAndAPort) {
  const char* cases[] = {
      "localhost:48080", "example.com:80", "0.0.0.0",  "0.0.0.0:",          "0.0.0.0:65536",
      "0.0.0.0:+80",     "0.0.0.0: 80",    "1.2.3:80", "01.2.3.4:80",       "::1:80",
      "[::1]",           "[::1]80",        "[::1:80",  "[fe80::1%eth0]:80", "",
      " 127.0.0.1:80",   "[127.0.0.1]:80",
  };
  for (const char* text : cases) {
    auto address = parse_listen_address(text);
    ASSERT_FALSE(address.ok()) << text;
    EXPECT_EQ(address.error().message(), std::string("invalid listen address ") + text) << text;
    // The message repeats the input, and the reason for the refusal is held separately as the
    // cause.
    EXPECT_NE(address.error().cause(), nullptr) << text;
  }
}

}  // namespace
}  // namespace brovanthe
