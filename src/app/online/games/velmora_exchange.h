#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/online/games/velmora_game_list.h"
#include "app/online/games/velmora_platform.h"
#include "base/result.h"

namespace brovanthe {

// What a game's source archive may weigh when it is downloaded.
constexpr std::size_t kSourceArchiveLimit = 512 * 1024 * 1024;

// Each exchange is one request on a client of its own to base URL + `path`, its reply read as JSON
// nested at most 127 levels, of kServiceReplyValueBudget values at most. The status alone decides success.
// Errors: "Velmora request failed: {}" when no reply came, "failed to read Velmora response: {}" when its
// body broke off or passed its limit, "Velmora request failed: {status} {body}" outside 200-299, "invalid
// Velmora response: {}; {body}" when the body is not JSON; bodies are quoted to 200 characters.

// A POST of `body` as compact JSON.
Result<nlohmann::json> velmora_post_json(const VelmoraPlatform& platform, std::string_view path,
                                         const nlohmann::json& body);
// A GET without a body of the user's games, read as read_velmora_game_list reads them: into fixed
// records, not a free tree of the reply.
Result<std::vector<VelmoraGame>> velmora_get_game_list(const VelmoraPlatform& platform,
                                                       std::string_view path);
// A POST of a zip archive; "Velmora upload failed: {}" when no reply came.
Result<nlohmann::json> velmora_upload(const VelmoraPlatform& platform, std::string_view path,
                                      std::string archive);
// A GET whose 2xx body is streamed to `file`, a new file, within kSourceArchiveLimit. Errors:
// "Velmora download failed: {}" when no reply came, "Velmora download failed: {status} {body}",
// "Velmora download body failed: {}".
Result<void> velmora_download(const VelmoraPlatform& platform, std::string_view path,
                              const std::filesystem::path& file);

// The value of `member` when the reply is an object that has it.
const nlohmann::json* reply_member(const nlohmann::json& reply, const char* member);

}  // namespace brovanthe
