#include <gtest/gtest.h>

#include "app/backend/desktop_backend.h"
#include "app/online/account/account_fixture.h"
#include "test_support/eventually.h"

namespace brovanthe {
namespace {

// The recharge dialog reaches the account service through the backend's own account.
class DesktopBackendRechargeTest : public test_support::AccountFixture {
 protected:
  DesktopBackend& start() {
    DesktopBackendServices services = default_desktop_backend_services(EnvironmentSettings{}, nullptr);
    services.account = account();
    services.lan_probe = [] { return std::optional<std::string>(); };
    services.state_file = data.path() / "desktop-state.toml";
    services.fallback_state_file = services.state_file;
    services.velmora = velmora_platform_from(nullptr, data.path());
    // The relay link is off and points at a closed loopback port.
    AgentConfig config;
    config.relay.enabled = false;
    config.relay.base_url = "http://127.0.0.1:1";
    backend_ =
        std::make_unique<DesktopBackend>(config, workspace_, std::vector<UpgradeCandidate>{}, services);
    return *backend_;
  }
  ~DesktopBackendRechargeTest() override {
    backend_.reset();
    // The released backend ends the relay thread, which lets go of the workspace: no thread of the
    // test outlives it.
    EXPECT_TRUE(
        test_support::eventually([&] { return workspace_.use_count() == 1; }, std::chrono::seconds(10)));
  }

  TerminalRegistry registry_{"/bin/sh"};
  SharedWorkspaceHandle workspace_ = std::make_shared<SharedWorkspace>(registry_);
  std::unique_ptr<DesktopBackend> backend_;
};

TEST_F(DesktopBackendRechargeTest, BalanceCodesAndOrdersGoToTheAccountService) {
  service.add_recharge_code("RC-7", 50);
  auto& backend = start();

  const auto balance = backend.recharge_balance();
  ASSERT_TRUE(balance) << balance.error().chain();
  EXPECT_EQ(balance->balance, 1000);

  const auto after_code = backend.recharge_activate({" RC-7 "});
  ASSERT_TRUE(after_code) << after_code.error().chain();
  EXPECT_EQ(after_code->balance, 1050);

  const auto refused = backend.recharge_payment({101, "wechat"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "充值金额必须在 1-100 元之间");

  EXPECT_TRUE(backend.recharge_traffic()) << "usage of a new account is empty, not an error";
}

}  // namespace
}  // namespace brovanthe
