/*
 * Passes each creation, under its slug, to one JoinedCalls object, which also answers how many
 * wait.
 */
#include "app/online/games/game_creations.h"

#include <nlohmann/json.hpp>

#include "base/joined_calls.h"

namespace brovanthe {

struct GameCreations::Calls {
  JoinedCalls<Result<nlohmann::json>> joined;
};

GameCreations::GameCreations() : calls_(std::make_unique<Calls>()) {}

// Defaulted here because unique_ptr can delete Calls only where the type is complete.
GameCreations::~GameCreations() = default;

Result<nlohmann::json> GameCreations::run(const std::string& slug, const Creation& create) {
  return calls_->joined.run(slug, create);
}

std::size_t GameCreations::waiting(const std::string& slug) const { return calls_->joined.waiting(slug); }

}  // namespace brovanthe
