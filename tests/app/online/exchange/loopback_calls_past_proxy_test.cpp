// Every service client's calls to a stand-in on this machine, with the environment naming a proxy:
// plain http would cross the network to the proxy in clear, passwords and tokens included.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/online/account/ensure_pallastro_identity.h"
#include "app/online/account/pallastro_account.h"
#include "app/online/account/pallastro_recharge.h"
#include "app/online/account/pallastro_usage.h"
#include "app/online/games/velmora_exchange.h"
#include "app/online/games/velmora_platform.h"
#include "app/relay/relay_api_client.h"
#include "fakes/fake_account_service.h"
#include "fakes/fake_game_platform.h"
#include "fakes/fake_relay_service.h"
#include "fakes/loopback_http_server.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

// A proxy that records what reaches it and lets nothing through.
class RecordingProxy {
 public:
  RecordingProxy()
      : env_({{"http_proxy", server_.base_url()},
              {"HTTP_PROXY", server_.base_url()},
              {"https_proxy", server_.base_url()},
              {"HTTPS_PROXY", server_.base_url()},
              {"ALL_PROXY", server_.base_url()},
              {"all_proxy", server_.base_url()},
              {"no_proxy", std::nullopt},
              {"NO_PROXY", std::nullopt}}) {}

  std::size_t received() const { return server_.requests().size(); }

 private:
  fakes::LoopbackHttpServer server_{0, [](const fakes::ReceivedRequest&) {
                                      return fakes::HttpReply{502, ""};
                                    }};
  test_support::ScopedEnv env_;
};

TEST(LoopbackCallsPastProxyTest, EveryClientsPlainHttpCallGoesToTheStandInDirectly) {
  const RecordingProxy proxy;
  fakes::FakeGamePlatform velmora;
  fakes::FakeAccountService pallastro;
  test_support::FakeRelayService relay;
  const test_support::TempDir data;
  const VelmoraPlatform platform = velmora_platform_from(velmora.base_url().c_str(), data.path());
  const PallastroAccount account =
      pallastro_account_from(pallastro.base_url().c_str(), nullptr, nullptr, data.path() / "brovanthe");
  auto relay_client = RelayApiClient::create(relay.base_url(), nullptr);
  ASSERT_TRUE(relay_client) << relay_client.error().chain();
  const std::string game_id = velmora.add_game("ada", "Snake", "snake");

  struct Case {
    const char* call;
    // Makes the call; its outcome does not matter here, only where it went.
    std::function<void()> make;
    // How many requests of the call the stand-in has had.
    std::function<std::size_t()> received;
  };
  const auto on_velmora = [&](std::string target) {
    return [&velmora, target] { return velmora.requests_for(target).size(); };
  };
  const auto on_pallastro = [&](std::string path) {
    return [&pallastro, path] { return pallastro.requests_for(path).size(); };
  };
  const auto on_relay = [&](std::string path) {
    return [&relay, path] { return relay.requests_for(path).size(); };
  };
  const Case cases[] = {
      {"Velmora login",
       [&] {
         (void)velmora_post_json(platform, "/api/login", {{"id", "ada"}, {"password", "pw"}});
       },
       on_velmora("/api/login")},
      {"Velmora game list", [&] { (void)velmora_get_game_list(platform, "/api/games?userId=ada"); },
       on_velmora("/api/games?userId=ada")},
      {"Velmora source download",
       [&] {
         (void)velmora_download(platform, "/api/games/" + game_id + "/source", data.path() / "source.zip");
       },
       on_velmora("/api/games/" + game_id + "/source")},
      {"Pallastro registration", [&] { (void)ensure_pallastro_identity(account); },
       on_pallastro("/api/client/register")},
      {"Pallastro balance with the client token", [&] { (void)recharge_balance(account); },
       on_pallastro("/api/purchase/balance")},
      {"Pallastro usage with the client token", [&] { (void)recharge_traffic(account); },
       on_pallastro("/api/client/usage")},
      {"relay captcha", [&] { (void)relay_client->request_captcha(); }, on_relay("/api/member/captcha")},
      {"relay login", [&] { (void)relay_client->login("ada", "pw", "key", "code"); },
       on_relay("/api/member/login")},
      {"relay token", [&] { (void)relay_client->request_relay_token("business", "device", "host"); },
       on_relay("/api/relay/token")},
      {"relay bind code", [&] { (void)relay_client->request_bind_code("business", "device", "host"); },
       on_relay("/api/relay/bind-code")},
  };
  for (const Case& c : cases) {
    const std::size_t before = c.received();
    const std::size_t proxied_before = proxy.received();
    c.make();
    EXPECT_EQ(c.received(), before + 1) << c.call;
    EXPECT_EQ(proxy.received(), proxied_before) << c.call;
  }
}

// Encrypted, a call may take the proxy the user set: the proxy sees no more than where it goes.
TEST(LoopbackCallsPastProxyTest, AnHttpsCallStillTakesTheProxy) {
  const RecordingProxy proxy;
  OnlineExchange exchange(std::chrono::seconds(10), nullptr);
  // Nothing listens there: only the proxy can answer.
  const auto reply = exchange.body({"GET", "https://127.0.0.1:1/api/health"},
                                   [](const ExchangeFailure& failure) { return Error(failure.reason); });
  EXPECT_FALSE(reply);
  EXPECT_EQ(proxy.received(), 1u);
}

}  // namespace
}  // namespace brovanthe
