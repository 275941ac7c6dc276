// The account and credit service's local stand-in: `fake_account_service PORT` serves on
// 127.0.0.1:PORT until interrupted, with a few recharge codes that it lists at start. With
// FAKE_ACCOUNT_REPLY_DELAY_MS set, every reply waits that long: a stalled service.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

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
        if (const char* delay = std::getenv("FAKE_ACCOUNT_REPLY_DELAY_MS")) {
          service->delay_replies(std::chrono::milliseconds(std::stoll(delay)));
        }
        std::cout << "[fake account service] set PALLASTRO_API_BASE=" << service->base_url() << std::endl;
        return service;
      });
}
