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
};

}  // namespace brovanthe
