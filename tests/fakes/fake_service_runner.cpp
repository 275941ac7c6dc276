#include "fakes/fake_service_runner.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

namespace brovanthe::fakes {
namespace {

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

}  // namespace

int serve_until_interrupted(int argc, char** argv, const char* name,
                            const std::function<std::shared_ptr<void>(std::uint16_t port)>& start) {
  if (argc != 2) {
    std::cerr << "usage: " << name << " PORT\n";
    return 2;
  }
  char* end = nullptr;
  const long port = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || port < 0 || port > 65535) {
    std::cerr << name << ": not a port: " << argv[1] << "\n";
    return 2;
  }
  // Any thread may take the signal (the sanitizers run threads of their own): the main thread
  // polls the flag and stops the service in order.
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);
  // The port may be taken: say so rather than end on an uncaught exception.
  try {
    const std::shared_ptr<void> service = start(static_cast<std::uint16_t>(port));
    while (stop_requested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } catch (const std::exception& error) {
    std::cerr << name << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace brovanthe::fakes
