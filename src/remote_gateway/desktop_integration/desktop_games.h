#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/result.h"

namespace brovanthe {

// The game platform's actions, each a JSON value in and out. Called from several gateway threads
// at once; the implementation guards its own state.
class DesktopGames {
 public:
  virtual ~DesktopGames() = default;

  virtual Result<nlohmann::json> velmora_action(std::string action, nlohmann::json request) = 0;

  // Calls of one non-empty key that overlap, waiting or running, are one: the gateway runs one of
  // them and answers them all with its outcome. Empty: the call runs on its own. Asked on the
  // gateway's I/O threads, so it only looks at its arguments.
  virtual std::string velmora_join_key(const std::string& action, const nlohmann::json& request) const = 0;
};

}  // namespace brovanthe
