/*
 * Turns a game's name into a folder path below the games root, and tells whether a folder has
 * entries.
 */
#include "app/online/games/game_folder.h"

#include <system_error>

namespace brovanthe {

std::string slugify_game_name(std::string_view name) {
  std::string slug;
  bool in_separator = false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      in_separator = true;
      continue;
    }
    // A dash is written only between two kept characters, so " My  Game!" gives "my-game".
    if (in_separator && !slug.empty()) slug += '-';
    in_separator = false;
    slug += letter ? static_cast<char>(c | 0x20) : c;
  }
  return slug.empty() ? "game" : slug;
}

std::filesystem::path velmora_game_dir(const std::filesystem::path& games_root, std::string_view name) {
  return games_root / slugify_game_name(name);
}

bool dir_has_entries(const std::filesystem::path& folder) {
  std::error_code error;
  // With the error code a missing folder gives false instead of an exception.
  std::filesystem::directory_iterator entries(folder, error);
  return !error && entries != std::filesystem::directory_iterator();
}

}  // namespace brovanthe
