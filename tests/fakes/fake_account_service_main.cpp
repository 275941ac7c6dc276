// The account and credit service's local stand-in: `fake_account_service PORT` serves on
// 127.0.0.1:PORT until interrupted, with a few recharge codes that it lists at start.
#include <iostream>

#include "fakes/fake_account_service.h"
#include "fakes/fake_service_runner.h"

int main(int argc, char** argv) {
  return brovanthe::fakes::serve_until_interrupted(
      argc, argv, "fake_account_service", [](std::uint16_t port) {
        brovanthe::fakes::FakeAccountService::Options options;
        options.port = port;
        options.log = &std::cout;
        auto service = std::make_shared<brovanthe::fakes::FakeAccountService>(options);
        brovanthe::fakes::add_stand_in_recharge_codes(*service);
        std::cout << "[fake account service] set PALLASTRO_API_BASE=" << service->base_url() << std::endl;
        return service;
      });
}
