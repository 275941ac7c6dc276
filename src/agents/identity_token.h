#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brovanthe::agents {

// The account token of this machine for the game agent: the "token" of
// pallastro_identity.json beside the executable (`base`), else of the one in
// `data_folder` (where the account-service client writes it), trimmed. A file
// that is missing, unreadable, not JSON or without a non-blank string token is
// passed over.
std::optional<std::string> find_identity_token(const std::filesystem::path& base,
                                               const std::optional<std::filesystem::path>& data_folder);

}  // namespace brovanthe::agents
