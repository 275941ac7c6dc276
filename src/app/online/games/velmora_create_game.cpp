#include "app/online/games/velmora_create_game.h"

// "create-game": a folder with a starter page under the games root, registered on the platform and
// opened at once as a game-agent workspace. Nothing is rolled back when a later step fails.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/online/games/game_folder.h"
#include "app/online/games/starter_page.h"
#include "app/online/games/velmora_action_inputs.h"
#include "app/online/games/velmora_exchange.h"
#include "base/utf8_text.h"
#include "platform/atomic_file.h"
#include "platform/make_folders.h"

namespace brovanthe {
namespace {

using json = nlohmann::json;

std::string without_white_space(std::string_view text) {
  std::string kept;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t start = position;
    const char32_t c = next_code_point(text, position);
    if (!is_unicode_white_space(c)) kept.append(text.substr(start, position - start));
  }
  return kept;
}

// A whole number from 1 up to the largest signed 64-bit one, else 0.
std::uint64_t price_cents(const json& payload) {
  const json* price =
      payload.is_object() && payload.contains("priceCents") ? &payload["priceCents"] : nullptr;
  if (price == nullptr || !price->is_number_integer()) return 0;
  if (price->is_number_unsigned()) {
    const auto value = price->get<std::uint64_t>();
    return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? value : 0;
  }
  const auto value = price->get<std::int64_t>();
  return value >= 1 ? static_cast<std::uint64_t>(value) : 0;
}

struct NewGame {
  std::string user_id;
  std::string display_name;
  std::string slug;
  std::uint64_t price = 0;
};

// The page and the registration are done under the folder's lock, as every action that fills a
// game's folder is.
Result<json> create_game(const VelmoraContext& context, const NewGame& game) {
  const VelmoraPlatform& platform = context.platform;
  const std::filesystem::path folder = velmora_game_dir(platform.games_root, game.slug);
  if (auto made = platform::make_folders(folder); !made) return std::move(made).error();
  json registered_game;
  auto session = context.open_game(folder, [&]() -> Result<void> {
    // The user's own changes to the page are kept when a game of the same slug is created again.
    const std::filesystem::path page = folder / "index.html";
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(page, error))) {
      if (auto written =
              platform::write_file_atomically(page, starter_page_html(game.display_name, game.slug));
          !written)
        return written;
    }
    auto reply = velmora_post_json(platform, "/api/games",
                                   {{"userId", game.user_id},
                                    {"name", game.display_name},
                                    {"slug", game.slug},
                                    {"priceCents", game.price}});
    if (!reply) return std::move(reply).error();
    const json* registered = reply_member(*reply, "game");
    registered_game = registered != nullptr
                          ? *registered
                          : json{{"id", game.slug}, {"slug", game.slug}, {"name", game.display_name}};
    return Ok{};
  });
  if (!session) return std::move(session).error();
  return json{{"ok", true},
              {"game", std::move(registered_game)},
              {"path", folder.string()},
              {"sessionId", session->to_string()}};
}

std::optional<std::string> english_name(const json& payload) {
  auto name = json_trimmed_str(payload, "englishName");
  if (!name) name = json_trimmed_str(payload, "name");
  return name;
}

// Blanks inside the name are dropped, not made separators: "Space Invaders" is "spaceinvaders". A
// name without a Latin letter or digit gives none: every such name would be the one game "game".
std::optional<std::string> slug_of(std::string_view english_name) {
  const bool sluggable = std::any_of(english_name.begin(), english_name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (!sluggable) return std::nullopt;
  return slugify_game_name(without_white_space(english_name));
}

}  // namespace

Result<json> create_velmora_game(const VelmoraContext& context, const json& payload) {
  auto user = require_velmora_user(context.platform);
  if (!user) return std::move(user).error();
  const auto name = english_name(payload);
  if (!name) return Error("请输入英文名称");
  auto slug = slug_of(*name);
  if (!slug) return Error("目录名不能为空");
  const NewGame game{user->user_id, json_trimmed_str(payload, "chineseName").value_or(*name),
                     std::move(*slug), price_cents(payload)};
  return create_game(context, game);
}

}  // namespace brovanthe
