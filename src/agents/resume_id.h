#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovanthe::agents {

// The resume id to hand an agent, trimmed, or none. A resume id comes from
// other programs' files and from saved state and lands on a command line, so
// only ids of letters, digits and "._:-", at most 128 characters and not
// starting with "-" (which the agent would read as an option), are accepted.
std::optional<std::string> accepted_resume_id(std::optional<std::string_view> resume_id);

}  // namespace brovanthe::agents
