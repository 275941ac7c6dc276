#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brovanthe {

// A game's folder name: ASCII letters lower-cased and digits kept, every run of other characters
// one "-" (none at either end), "game" when nothing is left. A slug gives itself back.
std::string slugify_game_name(std::string_view name);

// The games root joined with the slug of `name`: always a folder right below the root.
std::filesystem::path velmora_game_dir(const std::filesystem::path& games_root, std::string_view name);

// Whether the folder can be listed and holds at least one entry (an empty subfolder counts).
bool dir_has_entries(const std::filesystem::path& folder);

}  // namespace brovanthe
