// "sync-source" fills an empty game folder from the platform's archive of the game's source;
// "upload-test" and "publish" pack the folder, upload it and ask for a test build or a release.
// Archives live in a private folder of the platform's archive folder for the length of one action.
#include "app/online/games/velmora_game_source.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "app/online/exchange/form_urlencoded.h"
#include "app/online/games/game_folder.h"
#include "app/online/games/game_source_archive.h"
#include "app/online/games/velmora_action_inputs.h"
#include "app/online/games/velmora_exchange.h"
#include "app/online/games/velmora_leftovers.h"
#include "platform/make_folders.h"
#include "platform/temporary_folder.h"
#include "platform/text_file.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct GameOfPayload {
  std::string id;
  fs::path folder;
};

// The signed-in check, the game id ("请选择游戏" without one) and the folder of the slug (else the id).
Result<GameOfPayload> game_of_payload(const VelmoraPlatform& platform, const json& payload) {
  if (auto user = require_velmora_user(platform); !user) return std::move(user).error();
  auto id = json_trimmed_str(payload, "gameId");
  if (!id) return Error("请选择游戏");
  const std::string slug = json_trimmed_str(payload, "slug").value_or(*id);
  return GameOfPayload{*id, velmora_game_dir(platform.games_root, slug)};
}

std::string source_path(const std::string& game_id) {
  return "/api/games/" + form_urlencode(game_id) + "/source";
}

struct SourceArchive {
  platform::TemporaryFolder folder;
  fs::path file;
};

Result<SourceArchive> new_source_archive(const VelmoraPlatform& platform, const std::string& game_id) {
  if (auto made = platform::make_folders(platform.temp_root); !made) return std::move(made).error();
  auto folder = platform::TemporaryFolder::create(platform.temp_root, kVelmoraArchivePrefix);
  if (!folder) return std::move(folder).error();
  fs::path file = folder->path() / fmt::format("velmora-{}-source.zip", slugify_game_name(game_id));
  return SourceArchive{std::move(*folder), std::move(file)};
}

// Unpacks into a staging folder beside the game's folder, which replaces the (empty) game folder
// only once everything is out; a refused or broken archive leaves nothing behind.
Result<void> unpack_into(const fs::path& archive, const fs::path& folder, const UnpackLimits& limits) {
  auto staging = platform::TemporaryFolder::create(folder.parent_path(), kVelmoraStagingPrefix);
  if (!staging) return std::move(staging).error();
  if (auto unpacked = unpack_game_source(archive, staging->path(), limits); !unpacked) return unpacked;
  std::error_code error;
  fs::permissions(staging->path(), fs::status(folder, error).permissions(), error);
  if (auto moved = staging->move_to(folder); !moved) {
    return Error(fmt::format("failed to unpack game source: {}", moved.error().message()));
  }
  return Ok{};
}

Result<void> fill_from_platform(const VelmoraPlatform& platform, const GameOfPayload& game) {
  auto archive = new_source_archive(platform, game.id);
  if (!archive) return std::move(archive).error();
  if (auto fetched = velmora_download(platform, source_path(game.id), archive->file); !fetched)
    return fetched;
  return unpack_into(archive->file, game.folder, platform.unpack_limits);
}

}  // namespace

Result<json> sync_velmora_source(const VelmoraContext& context, const json& payload) {
  const VelmoraPlatform& platform = context.platform;
  auto game = game_of_payload(platform, payload);
  if (!game) return std::move(game).error();
  if (auto made = platform::make_folders(game->folder); !made) return std::move(made).error();
  bool downloaded = false;
  // Under the folder's lock: a sync that waited for another's finds the folder filled.
  auto session = context.open_game(game->folder, [&]() -> Result<void> {
    // Local work is never overwritten: only an empty folder is filled.
    if (dir_has_entries(game->folder)) return Ok{};
    downloaded = true;
    return fill_from_platform(platform, *game);
  });
  if (!session) return std::move(session).error();
  return json{{"ok", true},
              {"downloaded", downloaded},
              {"path", game->folder.string()},
              {"sessionId", session->to_string()}};
}

Result<json> upload_velmora_game(const VelmoraContext& context, const json& payload, bool publish) {
  const VelmoraPlatform& platform = context.platform;
  auto game = game_of_payload(platform, payload);
  if (!game) return std::move(game).error();
  if (!dir_has_entries(game->folder)) return Error("本地源码不存在，请先同步源码或创建游戏");

  auto archive = new_source_archive(platform, game->id);
  if (!archive) return std::move(archive).error();
  if (auto packed = pack_game_source(game->folder, archive->file); !packed) return packed.error();
  auto bytes = platform::read_file_bytes(archive->file);
  if (!bytes) return std::move(bytes).error();

  if (auto uploaded = velmora_upload(platform, source_path(game->id), std::move(*bytes)); !uploaded)
    return std::move(uploaded).error();

  const char* action = publish ? "publish" : "upload-test";
  auto reply =
      velmora_post_json(platform, "/api/games/" + form_urlencode(game->id) + "/" + action, json::object());
  if (!reply) return std::move(reply).error();
  const json* built = reply_member(*reply, "game");
  const json* url = reply_member(*reply, publish ? "publishedUrl" : "testUrl");
  return json{{"ok", true},
              {"game", built != nullptr ? *built : json::object()},
              {"url", url != nullptr ? *url : json("")}};
}

}  // namespace brovanthe
