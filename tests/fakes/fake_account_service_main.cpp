// The account and credit service's local stand-in: `fake_account_service PORT` serves on
// 127.0.0.1:PORT until interrupted, with a few recharge codes that it lists at start.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "fakes/fake_account_service.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fake_account_service PORT\n";
    return 2;
  }
  char* end = nullptr;
  const long port = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || port < 0 || port > 65535) {
    std::cerr << "fake_account_service: not a port: " << argv[1] << "\n";
    return 2;
  }
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Blocked before the service's threads start, so that only sigwait below receives them.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  brovanthe::fakes::FakeAccountService::Options options;
  options.port = static_cast<std::uint16_t>(port);
  options.log = &std::cout;
  brovanthe::fakes::FakeAccountService service(options);
  for (const char* code : {"RC-100-A", "RC-100-B", "RC-500-A"}) {
    const std::int64_t amount = std::string(code).find("500") != std::string::npos ? 500 : 100;
    service.add_recharge_code(code, amount);
    std::cout << "[fake account service] recharge code " << code << " worth " << amount << std::endl;
  }
  std::cout << "[fake account service] set PALLASTRO_API_BASE=" << service.base_url() << std::endl;
  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}
