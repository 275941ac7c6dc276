#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brovanthe::agents {

// A key path names the members walked from a JSON document's top level,
// separated by "/" ("payload/id"); arrays are never indexed. Paths are tried in order.
using KeyPaths = std::span<const std::string_view>;

// The key path lists of the tools' conversation stores.
inline constexpr std::string_view kCodexIdPaths[] = {"payload/id", "session_id", "sessionId"};
inline constexpr std::string_view kCodexCwdPaths[] = {"payload/cwd", "cwd"};
inline constexpr std::string_view kClaudeConversationCwdPaths[] = {"cwd", "project"};
inline constexpr std::string_view kClaudeAndQuenderlyIdPaths[] = {"sessionId", "session_id"};
inline constexpr std::string_view kClaudeHistoryCwdPaths[] = {"project", "cwd"};
inline constexpr std::string_view kBrindaqIdPaths[] = {"metadata/id", "id", "thread_id", "threadId"};
inline constexpr std::string_view kBrindaqCwdPaths[] = {"metadata/workspace", "metadata/cwd", "workspace",
                                                        "cwd", "path"};
inline constexpr std::string_view kQuenderlyCwdPaths[] = {"cwd", "metadata/cwd", "metadata/workspace",
                                                          "workspace", "path"};

// The first key path that leads to a string that is not blank, trimmed.
std::optional<std::string> first_string_at(const nlohmann::json& value, KeyPaths paths);

// One JSON document (white space around it allowed), or none.
std::optional<nlohmann::json> parse_json_document(std::string_view text);

}  // namespace brovanthe::agents
