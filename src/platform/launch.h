#pragma once

#include <string>
#include <utility>
#include <vector>

namespace brovanthe {

// What a session's child process is started with. `program` is looked up on
// the child's PATH (the overlay's PATH when it sets one); `args` are passed one
// argument each, never through a shell; `env` is set on top of the inherited
// environment, in order.
struct LaunchSpec {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;

  bool operator==(const LaunchSpec&) const = default;
};

}  // namespace brovanthe
