// The account and credit service's local stand-in: `fake_account_service PORT` serves on
// 127.0.0.1:PORT until interrupted, with a few recharge codes that it lists at start.
#include <iostream>
#include <utility>

#include "fakes/fake_account_service.h"
#include "fakes/fake_service_runner.h"

int main(int argc, char** argv) {
  return brovanthe::fakes::serve_until_interrupted(
      argc, argv, "fake_account_service", [](std::uint16_t port) {
        brovanthe::fakes::FakeAccountService::Options options;
        options.port = port;
        options.log = &std::cout;
        auto service = std::make_shared<brovanthe::fakes::FakeAccountService>(options);
        const std::pair<const char*, std::int64_t> codes[] = {
            {"RC-100-A", 100}, {"RC-100-B", 100}, {"RC-500-A", 500}};
        for (const auto& [code, amount] : codes) {
          service->add_recharge_code(code, amount);
          std::cout << "[fake account service] recharge code " << code << " worth " << amount << std::endl;
        }
        std::cout << "[fake account service] set PALLASTRO_API_BASE=" << service->base_url() << std::endl;
        return service;
      });
}
