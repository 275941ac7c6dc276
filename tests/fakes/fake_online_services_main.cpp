// Both online services' local stand-ins in one program, for `make run`: `fake_online_services PORT`
// serves the account service on 127.0.0.1:PORT and the game platform on a free port beside it
// (PORT 0: both on free ports), until interrupted. It lists the account service's recharge codes
// and prints one "set NAME=URL" line per service.
#include <iostream>
#include <memory>

#include "fakes/fake_account_service.h"
#include "fakes/fake_game_platform.h"
#include "fakes/fake_service_runner.h"

namespace {

struct OnlineServices {
  std::unique_ptr<brovanthe::fakes::FakeAccountService> account;
  std::unique_ptr<brovanthe::fakes::FakeGamePlatform> platform;
};

}  // namespace

int main(int argc, char** argv) {
  return brovanthe::fakes::serve_until_interrupted(
      argc, argv, "fake_online_services", [](std::uint16_t port) {
        auto services = std::make_shared<OnlineServices>();
        services->account = std::make_unique<brovanthe::fakes::FakeAccountService>(
            brovanthe::fakes::FakeAccountService::Options{.port = port, .log = &std::cout});
        brovanthe::fakes::add_stand_in_recharge_codes(*services->account);
        services->platform = std::make_unique<brovanthe::fakes::FakeGamePlatform>(
            brovanthe::fakes::FakeGamePlatform::Options{.port = 0, .log = &std::cout});
        std::cout << "[stand-in services] any user name and password sign in; the model API is not served"
                  << std::endl;
        std::cout << "set PALLASTRO_API_BASE=" << services->account->base_url() << std::endl;
        std::cout << "set VELMORA_API_BASE=" << services->platform->base_url() << std::endl;
        return services;
      });
}
