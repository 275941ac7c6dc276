/*
 * Checks that is_web_link goes by the whole scheme, in either letter case: httpx is refused
 * although it begins with http, and so are a bare host name and an empty string.
 */
#include "platform/desktop/system_browser.h"

#include <gtest/gtest.h>

namespace brovanthe::platform {
namespace {

TEST(SystemBrowser, OnlyHttpAndHttpsLinksLeaveForTheBrowser) {
  for (const char* link : {"http://example.com/pay", "https://shop.example/x?y=1", "HTTPS://EXAMPLE.COM"}) {
    EXPECT_TRUE(is_web_link(link)) << link;
  }
  for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "about:blank", "data:text/html,x",
                           "mailto:a@b.c", "ftp://example.com", "httpx://example.com", "example.com", ""}) {
    EXPECT_FALSE(is_web_link(link)) << link;
  }
}

}  // namespace
}  // namespace brovanthe::platform
