// The account and credit service's local stand-in: `fake_account_service PORT` serves on
// 127.0.0.1:PORT until interrupted, with a few recharge codes that it lists at start.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

#include "fakes/fake_account_service.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

}  // namespace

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
  // Any thread may take the signal (the sanitizers run threads of their own): the main thread
  // polls the flag and stops the service in order.
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);

  brovanthe::fakes::FakeAccountService::Options options;
  options.port = static_cast<std::uint16_t>(port);
  options.log = &std::cout;
  // The port may be taken: say so rather than end on an uncaught exception.
  try {
    brovanthe::fakes::FakeAccountService service(options);
    const std::pair<const char*, std::int64_t> codes[] = {
        {"RC-100-A", 100}, {"RC-100-B", 100}, {"RC-500-A", 500}};
    for (const auto& [code, amount] : codes) {
      service.add_recharge_code(code, amount);
      std::cout << "[fake account service] recharge code " << code << " worth " << amount << std::endl;
    }
    std::cout << "[fake account service] set PALLASTRO_API_BASE=" << service.base_url() << std::endl;
    while (stop_requested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } catch (const std::exception& error) {
    std::cerr << "fake_account_service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
