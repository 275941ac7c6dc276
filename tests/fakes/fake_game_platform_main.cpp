// The game platform's local stand-in: `fake_game_platform PORT` serves on 127.0.0.1:PORT until
// interrupted.
#include <iostream>

#include "fakes/fake_game_platform.h"
#include "fakes/fake_service_runner.h"

int main(int argc, char** argv) {
  return brovanthe::fakes::serve_until_interrupted(argc, argv, "fake_game_platform", [](std::uint16_t port) {
    brovanthe::fakes::FakeGamePlatform::Options options;
    options.port = port;
    options.log = &std::cout;
    auto platform = std::make_shared<brovanthe::fakes::FakeGamePlatform>(options);
    std::cout << "[fake game platform] set VELMORA_API_BASE=" << platform->base_url() << std::endl;
    return platform;
  });
}
