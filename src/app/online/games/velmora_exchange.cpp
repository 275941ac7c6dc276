/*
 * Sends the game platform's requests and turns each way they can fail into an error text. Callers
 * give a path, which is joined to the base URL. The JSON post and the archive upload share one
 * helper, while the game list and the download call the exchange directly, one to read fixed
 * records and the other to write a file. No state is kept between calls; the request limit and the
 * stop flag come from the platform at each one.
 */
#include "app/online/games/velmora_exchange.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/online/exchange/http_status_text.h"
#include "app/online/exchange/online_exchange.h"

namespace brovanthe {
namespace {

using json = nlohmann::json;

// The platform's words; `not_sent` begins the text of a request that got no reply.
ExchangeWording velmora_wording(std::string_view not_sent) {
  // The returned function keeps only a view of `not_sent`, so that text must outlive it; the
  // callers here pass string literals.
  return [not_sent](const ExchangeFailure& failure) {
    const std::string& body = failure.quoted_body.value_or("");
    switch (failure.stage) {
      case ExchangeStage::not_sent:
        return Error(fmt::format("{}: {}", not_sent, failure.reason));
      case ExchangeStage::body_failed:
        return Error(fmt::format("failed to read Velmora response: {}", failure.reason));
      case ExchangeStage::status:
        return Error(fmt::format("Velmora request failed: {} {}", http_status_text(failure.status), body));
      // Both stages leave the switch for the shared text below. Naming them instead of using a
      // default lets the compiler warn when a stage is added.
      case ExchangeStage::unreadable:
      case ExchangeStage::refused:
        break;
    }
    return Error(fmt::format("invalid Velmora response: {}; {}", failure.reason, body));
  };
}

Result<json> velmora_exchange(const VelmoraPlatform& platform, const ExchangeRequest& request,
                              std::string_view not_sent = "Velmora request failed") {
  OnlineExchange exchange(platform.request_limit, platform.stop);
  return exchange.json(request, velmora_wording(not_sent));
}

}  // namespace

Result<json> velmora_post_json(const VelmoraPlatform& platform, std::string_view path, const json& body) {
  // `path` must begin with "/", since the base URL ends without one. With the replace handler, a
  // string that is not valid UTF-8 is sent with replacement characters, where the default handler
  // would throw.
  return velmora_exchange(platform, {"POST",
                                     platform.base_url + std::string(path),
                                     {},
                                     body.dump(-1, ' ', false, json::error_handler_t::replace)});
}

Result<std::vector<VelmoraGame>> velmora_get_game_list(const VelmoraPlatform& platform,
                                                       std::string_view path) {
  OnlineExchange exchange(platform.request_limit, platform.stop);
  return exchange.read<std::vector<VelmoraGame>>(
      {"GET", platform.base_url + std::string(path), {}, std::nullopt},
      velmora_wording("Velmora request failed"), read_velmora_game_list);
}

Result<json> velmora_upload(const VelmoraPlatform& platform, std::string_view path, std::string archive) {
  // Only the text for a request that got no reply is the upload's own; a bad status still reads
  // "Velmora request failed".
  return velmora_exchange(
      platform, {"POST", platform.base_url + std::string(path), {}, std::move(archive), "application/zip"},
      "Velmora upload failed");
}

Result<void> velmora_download(const VelmoraPlatform& platform, std::string_view path,
                              const std::filesystem::path& file) {
  OnlineExchange exchange(platform.request_limit, platform.stop);
  return exchange.download(
      {"GET", platform.base_url + std::string(path), {}, std::nullopt}, file, kSourceArchiveLimit,
      [](const ExchangeFailure& failure) {
        switch (failure.stage) {
          case ExchangeStage::status:
            return Error(fmt::format("Velmora download failed: {} {}", http_status_text(failure.status),
                                     failure.quoted_body.value_or("")));
          case ExchangeStage::body_failed:
            return Error(fmt::format("Velmora download body failed: {}", failure.reason));
          // Without a reply there is no status or body to quote, so these stages give the reason
          // alone.
          case ExchangeStage::not_sent:
          case ExchangeStage::unreadable:
          case ExchangeStage::refused:
            break;
        }
        return Error(fmt::format("Velmora download failed: {}", failure.reason));
      });
}

const json* reply_member(const json& reply, const char* member) {
  if (!reply.is_object()) return nullptr;
  const auto found = reply.find(member);
  // The pointer leads into `reply` and is valid only while that value lives unchanged. A member
  // that is present but null gives a pointer to a null value, not nullptr.
  return found == reply.end() ? nullptr : &*found;
}

}  // namespace brovanthe
