/*
 * Fetches three page paths from a running gateway and checks that each comes back as HTML that
 * caches are told not to store.
 */
#include "remote_gateway/http/page_handlers.h"

#include <gtest/gtest.h>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/started_gateway.h"

namespace brovanthe {
namespace {

using test_support::header_of;
using test_support::TestClient;
namespace http = test_support::http;

TEST(PageHandlersTest, PagesAreServedAsHtmlThatIsNeverCached) {
  test_support::StartedGateway gateway;
  TestClient client(gateway.port());
  for (const char* path : {"/", "/control", "/desktop"}) {
    const auto reply = client.send(http::verb::get, path);
    EXPECT_EQ(reply.result_int(), 200) << path;
    EXPECT_EQ(header_of(reply, "Content-Type"), "text/html; charset=utf-8") << path;
    EXPECT_EQ(header_of(reply, "Cache-Control"), "no-store, no-cache, max-age=0") << path;
    EXPECT_NE(reply.body().find("<html"), std::string::npos) << path;
  }
  // Both paths must give the same page byte for byte, so it can't hold anything that changes
  // between requests.
  EXPECT_EQ(client.send(http::verb::get, "/").body(), client.send(http::verb::get, "/control").body());
}

}  // namespace
}  // namespace brovanthe
