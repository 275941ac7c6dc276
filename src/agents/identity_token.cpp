/*
 * Looks for the token in up to two places and returns the first usable one. token_in turns each
 * kind of failure into none, so the loop in find_identity_token simply moves on to the next
 * candidate.
 */
#include "agents/identity_token.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "agents/json_key_paths.h"
#include "platform/text_file.h"

namespace brovanthe::agents {
namespace {

constexpr std::string_view kIdentityFile = "pallastro_identity.json";
constexpr std::string_view kTokenPath[] = {"token"};

std::optional<std::string> token_in(const std::filesystem::path& file) {
  auto text = platform::read_utf8_file(file);
  if (!text) return std::nullopt;
  auto document = parse_json_document(*text);
  if (!document) return std::nullopt;
  return first_string_at(*document, kTokenPath);
}

}  // namespace

std::optional<std::string> find_identity_token(const std::filesystem::path& base,
                                               const std::optional<std::filesystem::path>& data_folder) {
  // The order is the precedence: the file in `data_folder` is opened only when the one in `base`
  // gives no token.
  std::vector<std::filesystem::path> candidates{base / kIdentityFile};
  if (data_folder) candidates.push_back(*data_folder / kIdentityFile);
  for (const auto& candidate : candidates) {
    if (auto token = token_in(candidate)) return token;
  }
  return std::nullopt;
}

}  // namespace brovanthe::agents
