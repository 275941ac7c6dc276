#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace brovanthe {

// The wording of every refusal of agent.toml, for the value reader and the syntax reader alike:
// key paths are the dotted keys from the document root ("gateway.cors_origins[1].kind").
std::string config_child_path(std::string_view parent, std::string_view key);
std::string config_element_path(std::string_view parent, std::size_t index);

// "{problem} for key `{path}` at line {line}, column {column}", or without the key part when the
// path is empty. Control characters anywhere in it are escaped ("\n", "\x1b"), so that the
// message stays one line and a quoted key cannot reach the terminal as a control sequence.
Error config_key_error(std::string_view problem, std::string_view path, std::uint32_t line,
                       std::uint32_t column);

// `text` with its control characters escaped.
std::string escaped_control_characters(std::string_view text);

}  // namespace brovanthe
