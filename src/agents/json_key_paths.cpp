/*
 * Parses JSON without exceptions and looks up strings by key path. member_of answers null both for
 * a missing member and for a value that is not an object, so a path that breaks at any step gives
 * way to the next one.
 */
#include "agents/json_key_paths.h"

#include <nlohmann/json.hpp>

#include "base/utf8_text.h"

namespace brovanthe::agents {
namespace {

const nlohmann::json* member_of(const nlohmann::json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  auto member = value.find(name);
  return member == value.end() ? nullptr : &*member;
}

}  // namespace

std::optional<std::string> first_string_at(const nlohmann::json& value, KeyPaths paths) {
  for (std::string_view path : paths) {
    const nlohmann::json* current = &value;
    while (current != nullptr && !path.empty()) {
      auto separator = path.find('/');
      auto name = path.substr(0, separator);
      // "payload/id" first yields "payload" and leaves "id"; the next turn finds no separator,
      // yields "id" and leaves an empty path, which ends the walk.
      path = separator == std::string_view::npos ? std::string_view() : path.substr(separator + 1);
      current = member_of(*current, name);
    }
    if (current == nullptr || !current->is_string()) continue;
    auto trimmed = trim_white_space(current->get_ref<const std::string&>());
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

std::optional<nlohmann::json> parse_json_document(std::string_view text) {
  auto document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // A discarded value marks a failed parse; the valid document `null` is not discarded and is
  // returned.
  if (document.is_discarded()) return std::nullopt;
  return document;
}

}  // namespace brovanthe::agents
