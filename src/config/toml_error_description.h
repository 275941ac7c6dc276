#pragma once

// Private to the configuration loader.

#include <cstddef>
#include <string>
#include <string_view>

namespace brovanthe {

// toml++'s description of a syntax error (without its "Error while "), made to read as the
// document: a key it refuses is named as the document writes it, where toml++ quotes what it
// recorded of it, which for a quoted key holds part of it twice ("'\"lilisten\" '"); the name is left
// out when the faulty line does not tell it. What it saw is shown without the line break or blank
// that ended it ("saw 'tru'", "saw the end of the line"). `line` is the faulty line, `fault` the
// byte in it where toml++ places the fault.
std::string readable_toml_description(std::string_view description, std::string_view line, std::size_t fault);

}  // namespace brovanthe
