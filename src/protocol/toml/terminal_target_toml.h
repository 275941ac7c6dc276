#pragma once

#include <string_view>

#include "base/result.h"
#include "protocol/terminal_target.h"

// toml++ 3's own names, declared here so that its header stays in the .cpp files that use it.
namespace toml {
inline namespace v3 {
class node;
class table;
}  // namespace v3
}  // namespace toml

namespace brovanthe {

// A target in a TOML file (the `last_target` of the desktop state's path history): a string holding
// the name, or a table with the name as its one key and an empty table or array as its value.
Result<TerminalTarget> read_terminal_target_toml(const toml::node& node);
// Sets `key` of `table` to the target's name, a string that a formatter without
// format_flags::allow_literal_strings writes as a basic string ("codex").
void write_terminal_target_toml(toml::table& table, std::string_view key, TerminalTarget target);

}  // namespace brovanthe
