#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/result.h"

namespace brovanthe {

// The create-game actions under way, by slug: one made while another of its slug runs waits for
// that one and answers with its reply, so that the game is registered once. Kept as long as the
// program; thread-safe.
class GameCreations {
 public:
  using Creation = std::function<Result<nlohmann::json>()>;

  GameCreations();
  ~GameCreations();
  GameCreations(const GameCreations&) = delete;
  GameCreations& operator=(const GameCreations&) = delete;

  Result<nlohmann::json> run(const std::string& slug, const Creation& create);
  // How many create-game actions wait for the one of `slug` under way.
  std::size_t waiting(const std::string& slug) const;

 private:
  // Behind a pointer: the JSON library stays out of the headers that hold this.
  struct Calls;
  std::unique_ptr<Calls> calls_;
};

}  // namespace brovanthe
