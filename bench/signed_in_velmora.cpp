/*
 * Builds a context whose way of opening a session makes up an id, and signs in through the
 * actions' own dispatch.
 */
#include "signed_in_velmora.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/online/games/velmora_actions.h"
#include "protocol/session_id.h"

namespace brovanthe::bench {

SignedInVelmora::SignedInVelmora(const VelmoraPlatform& platform)
    : context_{platform,
               [](const std::filesystem::path&, const GameFolderWork& prepare) -> Result<SessionId> {
                 // The folder work still runs, and its failure is returned in place of an id.
                 if (auto prepared = prepare(); !prepared) return std::move(prepared).error();
                 return random_session_id();
               }} {}

Result<void> SignedInVelmora::sign_in() const {
  auto signed_in = dispatch_velmora_action(context_, "login", {{"id", "ada"}, {"password", "pw"}});
  if (!signed_in) return std::move(signed_in).error();
  return Ok{};
}

}  // namespace brovanthe::bench
