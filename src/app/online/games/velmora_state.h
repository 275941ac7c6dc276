#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/result.h"

namespace brovanthe {

// The signed-in game-platform user. Nobody is signed in while the id is blank.
struct VelmoraState {
  std::string user_id;
  std::string user_name;
};

// The state in velmora-state.json; a file that is missing, unreadable or not of the state's form
// (an object with optional string members user_id and user_name, none given twice, or an array
// of the two strings) reads as nobody signed in. A file that is there but cannot be used is logged
// as an error, once for each cause in a row.
VelmoraState load_velmora_state(const std::filesystem::path& file);
// Writes the file (owner only, replaced whole), making its folder when missing.
Result<void> save_velmora_state(const std::filesystem::path& file, const VelmoraState& state);
// Removes the file when there is one.
Result<void> forget_velmora_state(const std::filesystem::path& file);

bool velmora_signed_in(const VelmoraState& state);
// {"id","name"} as stored, or null when nobody is signed in.
nlohmann::json velmora_user_json(const VelmoraState& state);

}  // namespace brovanthe
