#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/gateway_routes.h"
#include "test_support/eventually.h"

namespace brovanthe {
namespace {

using test_support::RunningGateway;
using test_support::TestClient;
namespace http = test_support::http;

TEST(ConnectionCapTest, ConnectionsBeyondTheCapAreClosedAndServedAgainOnceThereIsRoom) {
  GatewayLimits limits = RunningGateway::kTestLimits;
  limits.max_connections = 2;
  RunningGateway gateway(build_gateway_router(GatewayState{}), {}, limits);
  std::vector<std::unique_ptr<TestClient>> served;
  for (int i = 0; i < 2; ++i) {
    served.push_back(std::make_unique<TestClient>(gateway.port()));
    EXPECT_EQ(served.back()->send(http::verb::get, "/api/health").result_int(), 200);
  }
  TestClient refused(gateway.port());
  EXPECT_TRUE(refused.closed_by_server());

  served.pop_back();
  EXPECT_TRUE(test_support::eventually(
      [&] {
        try {
          TestClient again(gateway.port());
          return again.send(http::verb::get, "/api/health").result_int() == 200;
        } catch (const boost::system::system_error&) {
          return false;
        }
      },
      std::chrono::seconds(10)));
}

}  // namespace
}  // namespace brovanthe
