#pragma once

// Private to the configuration loader: keeps toml++ out of the public headers.

#include <toml++/toml.h>

#include <string_view>

#include "base/error.h"

namespace brovanthe {

// A syntax error of the TOML document `text`, in the words the value refusals use: what toml++
// found (readable_toml_description), the dotted key whose value holds the fault when that can be
// told, and the position: "parsing boolean: expected 'true', saw 'tru' for key
// `desktop.restore_last_layout` at line 2, column 26". Control characters that toml++ quotes are
// escaped, so the text is one line.
Error toml_syntax_error(const toml::parse_error& error, std::string_view text);

}  // namespace brovanthe
