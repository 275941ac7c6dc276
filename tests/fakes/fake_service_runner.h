#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace brovanthe::fakes {

// The body of a fake's local stand-in program: reads the port from `argv` ("{name} PORT"), starts
// the service, keeps it until SIGINT or SIGTERM, then stops it in order. Exit status 2 for a bad
// command line, 1 when the service cannot start (a port in use, say).
int serve_until_interrupted(int argc, char** argv, const char* name,
                            const std::function<std::shared_ptr<void>(std::uint16_t port)>& start);

}  // namespace brovanthe::fakes
