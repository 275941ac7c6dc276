#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovanthe {

// The agent conversation a command line resumes: the token after the first
// "resume" token (any ASCII case), tokens being split at Unicode white space.
// None when "resume" is missing or the last token.
std::optional<std::string> command_resume_id(std::string_view command);

}  // namespace brovanthe
